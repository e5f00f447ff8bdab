/*
 * Starts the dedicated server in a second Java process with the Plix agent attached.
 *
 * The launch jar written by the installer names this class as its Main-Class when Plix is
 * installed. The class path then holds the server libraries and the Plix jar; this class must
 * work whatever they are, so it uses nothing but the Java runtime (its own JSON reading and
 * logging). The same source is compiled for Java 8 and for newer runtimes; anything newer than
 * Java 8 is reached through reflection.
 */
package net.pellaromc.server_launcher;

import java.io.BufferedReader;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.security.MessageDigest;
import java.text.SimpleDateFormat;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Date;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Properties;
import java.util.Set;
import java.util.jar.JarFile;
import java.util.jar.Manifest;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import java.util.zip.ZipInputStream;
import java.util.zip.ZipOutputStream;

public final class ServerLauncher {
    private static final String OWN_CLASS = "net.pellaromc.server_launcher.ServerLauncher";
    private static final String TRANSFORMED_JARS = ".pellaro" + File.separator
            + "transformedServerJars";
    /** This process's exit status when the server could not be started. */
    private static final int NOT_STARTED = 1;

    private ServerLauncher() {}

    /**
     * Exits with the server's exit status, so that whoever started this process (the installer,
     * a service manager) sees a crashed server as a failure.
     */
    public static void main(String[] args) {
        Log.init();
        System.exit(launch(args));
    }

    private static int launch(String[] args) {
        PellaroArgs launchArgs;
        try {
            launchArgs = PellaroArgs.readResource("/pellaro-args.json");
        } catch (Exception e) {
            Log.error("Failed to read pellaro launch arguments:", e);
            return NOT_STARTED;
        }
        Log.debug("Launch arguments: plix_jar=" + launchArgs.plixJar + ", main_class="
                + launchArgs.mainClass + ", jvm_args=" + launchArgs.jvmArgs);

        List<String> processArgs = ProcessArgs.ownArguments();
        if (processArgs == null) {
            return NOT_STARTED;
        }
        // What remains after the program arguments are the JVM's own options.
        List<String> jvmArgs = new ArrayList<String>(
                processArgs.subList(0, Math.max(0, processArgs.size() - args.length)));

        List<String> libraries = new ArrayList<String>();
        int jarOption = jvmArgs.indexOf("-jar");
        if (jarOption >= 0) {
            Path ownJar;
            try {
                ownJar = ownLocation();
            } catch (Exception e) {
                Log.error("Failed to retrieve own location: ", e);
                return NOT_STARTED;
            }
            jvmArgs.set(jarOption, "-cp");
            if (jarOption + 1 < jvmArgs.size()) {
                jvmArgs.set(jarOption + 1, ownJar.toString());
            } else {
                jvmArgs.add(ownJar.toString());
            }
            libraries = manifestLibraries(ownJar, launchArgs.plixJar);
        }

        Path serverJar = Paths.get(serverJarName());
        Path prepared;
        try {
            prepared = prepareServerJar(serverJar, libraries);
        } catch (Exception e) {
            Log.error("Failed to transform server jar:", e);
            return NOT_STARTED;
        }

        List<String> command = new ArrayList<String>();
        command.add(ProcessArgs.javaExecutable());
        command.add("-javaagent:" + launchArgs.plixJar);
        command.addAll(launchArgs.jvmArgs);
        command.add("-Dfabric.gameJarPath=" + prepared);
        command.add("-Dloader.gameJarPath=" + prepared);
        int ownClass = jvmArgs.indexOf(OWN_CLASS);
        if (ownClass >= 0) {
            jvmArgs.set(ownClass, launchArgs.mainClass);
        } else {
            jvmArgs.add(launchArgs.mainClass);
        }
        command.addAll(jvmArgs);
        command.addAll(Arrays.asList(args));
        return runServer(command);
    }

    /** The absolute path of the jar (or directory) that this class was loaded from. */
    private static Path ownLocation() throws Exception {
        return Paths.get(ServerLauncher.class.getProtectionDomain().getCodeSource().getLocation()
                .toURI()).toAbsolutePath();
    }

    /**
     * The Class-Path entries of the jar's manifest as file paths, without the Plix jar. The
     * entries are relative URLs (a space in a name is written "%20"), so they are decoded.
     */
    private static List<String> manifestLibraries(Path jar, String plixJar) {
        List<String> libraries = new ArrayList<String>();
        JarFile file = null;
        try {
            file = new JarFile(jar.toFile());
            Manifest manifest = file.getManifest();
            String classPath = manifest == null ? null
                    : manifest.getMainAttributes().getValue("Class-Path");
            if (classPath != null) {
                for (String entry : classPath.split(" ")) {
                    String library = decodeUrlPath(entry);
                    if (!library.isEmpty() && !library.equals(plixJar)) {
                        libraries.add(library);
                    }
                }
            }
        } catch (Exception e) {
            Log.error("Failed to read launcher jar manifest:", e);
        } finally {
            closeQuietly(file);
        }
        Log.debug("Libraries from the manifest: " + libraries);
        return libraries;
    }

    /**
     * A relative URL's path as text: every "%XX" escape is a byte of the name's UTF-8 form. Not
     * form decoding: a "+" stays a plus sign (maven versions hold them). A "%" that starts no
     * escape is taken as it stands.
     */
    static String decodeUrlPath(String url) {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        for (int i = 0; i < url.length(); ++i) {
            char c = url.charAt(i);
            if (c == '%' && i + 2 < url.length() && hexValue(url.charAt(i + 1)) >= 0
                    && hexValue(url.charAt(i + 2)) >= 0) {
                bytes.write(hexValue(url.charAt(i + 1)) * 16 + hexValue(url.charAt(i + 2)));
                i += 2;
            } else {
                int end = i + 1;
                if (Character.isHighSurrogate(c) && end < url.length()) {
                    ++end;
                }
                byte[] encoded = url.substring(i, end).getBytes(StandardCharsets.UTF_8);
                bytes.write(encoded, 0, encoded.length);
                i = end - 1;
            }
        }
        return new String(bytes.toByteArray(), StandardCharsets.UTF_8);
    }

    private static int hexValue(char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    private static String serverJarName() {
        File fabric = new File("fabric-server-launcher.properties");
        File properties = fabric.exists() ? fabric : new File("quilt-server-launcher.properties");
        Properties values = new Properties();
        if (properties.exists()) {
            InputStream in = null;
            try {
                in = new FileInputStream(properties);
                values.load(in);
            } catch (IOException e) {
                Log.error("Failed to read " + properties + ":", e);
            } finally {
                closeQuietly(in);
            }
        }
        return values.getProperty("serverJar", "server.jar");
    }

    /**
     * A copy of the server jar without the files that the libraries also hold, cached under the
     * SHA-256 of the server jar's bytes. Written beside its final name and renamed, so a crash
     * never leaves a half-written copy that a later start would take for finished.
     */
    private static Path prepareServerJar(Path serverJar, List<String> libraries) throws Exception {
        Path directory = Paths.get(TRANSFORMED_JARS);
        Path target = directory.resolve(sha256(serverJar) + ".jar").toAbsolutePath();
        if (Files.exists(target)) {
            Log.debug("Reusing transformed server jar " + target);
            return target;
        }
        Set<String> shared = new HashSet<String>();
        for (String library : libraries) {
            if (library.startsWith("libraries")) {
                collectFileNames(Paths.get(library), shared);
            }
        }
        Files.createDirectories(directory);
        Path temporary = Files.createTempFile(directory, "transform", ".tmp");
        try {
            copyWithout(serverJar, temporary, shared);
            Files.move(temporary, target, StandardCopyOption.REPLACE_EXISTING);
        } finally {
            Files.deleteIfExists(temporary);
        }
        Log.info("Prepared server jar " + target);
        return target;
    }

    private static void collectFileNames(Path jar, Set<String> names) throws IOException {
        ZipFile zip = new ZipFile(jar.toFile());
        try {
            java.util.Enumeration<? extends ZipEntry> entries = zip.entries();
            while (entries.hasMoreElements()) {
                ZipEntry entry = entries.nextElement();
                if (!entry.isDirectory()) {
                    names.add(entry.getName());
                }
            }
        } finally {
            zip.close();
        }
    }

    private static void copyWithout(Path source, Path target, Set<String> skipped)
            throws IOException {
        ZipInputStream in = new ZipInputStream(Files.newInputStream(source));
        try {
            ZipOutputStream out = new ZipOutputStream(Files.newOutputStream(target));
            try {
                byte[] buffer = new byte[65536];
                for (ZipEntry entry = in.getNextEntry(); entry != null;
                        entry = in.getNextEntry()) {
                    if (skipped.contains(entry.getName())) {
                        continue;
                    }
                    ZipEntry copy = new ZipEntry(entry.getName());
                    copy.setTime(entry.getTime());
                    out.putNextEntry(copy);
                    for (int n = in.read(buffer); n > 0; n = in.read(buffer)) {
                        out.write(buffer, 0, n);
                    }
                    out.closeEntry();
                }
            } finally {
                out.close();
            }
        } finally {
            in.close();
        }
    }

    private static String sha256(Path file) throws Exception {
        MessageDigest digest = MessageDigest.getInstance("SHA-256");
        InputStream in = Files.newInputStream(file);
        try {
            byte[] buffer = new byte[65536];
            for (int n = in.read(buffer); n > 0; n = in.read(buffer)) {
                digest.update(buffer, 0, n);
            }
        } finally {
            in.close();
        }
        StringBuilder hex = new StringBuilder();
        for (byte b : digest.digest()) {
            hex.append(String.format("%02x", b & 0xff));
        }
        return hex.toString();
    }

    /**
     * Runs the server with this terminal's streams, waits for it and answers its exit status. A
     * stop request to this process (SIGTERM, Ctrl-C) is passed on, so the server can save its
     * world before both end.
     */
    private static int runServer(List<String> command) {
        Log.debug("Starting server: " + command);
        final Process server;
        try {
            server = new ProcessBuilder(command).inheritIO().start();
        } catch (Exception e) {
            Log.error("Error while starting server:", e);
            return NOT_STARTED;
        }
        Thread forwardStop = new Thread(new Runnable() {
            public void run() {
                if (isAlive(server)) {
                    server.destroy();
                    waitQuietly(server);
                }
            }
        }, "server-stop");
        Runtime.getRuntime().addShutdownHook(forwardStop);
        waitQuietly(server);
        try {
            Runtime.getRuntime().removeShutdownHook(forwardStop);
        } catch (IllegalStateException shuttingDown) {
            // The hook is already running; it finds the server ended.
        }
        return server.exitValue();
    }

    private static boolean isAlive(Process process) {
        try {
            process.exitValue();
            return false;
        } catch (IllegalThreadStateException running) {
            return true;
        }
    }

    private static void waitQuietly(Process process) {
        for (;;) {
            try {
                process.waitFor();
                return;
            } catch (InterruptedException e) {
                // Keep waiting: the server decides when it ends.
            }
        }
    }

    private static void closeQuietly(java.io.Closeable closeable) {
        if (closeable != null) {
            try {
                closeable.close();
            } catch (IOException ignored) {
                // Nothing was written through it.
            }
        }
    }

    /** The arguments file written by the installer. */
    static final class PellaroArgs {
        final String plixJar;
        final String mainClass;
        final List<String> jvmArgs;

        PellaroArgs(String plixJar, String mainClass, List<String> jvmArgs) {
            this.plixJar = plixJar;
            this.mainClass = mainClass;
            this.jvmArgs = jvmArgs;
        }

        static PellaroArgs readResource(String name) throws IOException {
            InputStream in = ServerLauncher.class.getResourceAsStream(name);
            if (in == null) {
                throw new IOException("resource " + name + " not found");
            }
            String text;
            try {
                text = new String(readAll(in), StandardCharsets.UTF_8);
            } finally {
                in.close();
            }
            return parse(text);
        }

        static PellaroArgs parse(String text) throws IOException {
            Object value = new Json(text).document();
            if (!(value instanceof Map)) {
                throw new IOException("arguments file is not a JSON object");
            }
            Map<?, ?> object = (Map<?, ?>) value;
            List<String> jvmArgs = new ArrayList<String>();
            Object array = object.get("jvm_args");
            if (!(array instanceof List)) {
                throw new IOException("\"jvm_args\" is not an array");
            }
            for (Object element : (List<?>) array) {
                if (!(element instanceof String)) {
                    throw new IOException("\"jvm_args\" holds a value that is not a string");
                }
                jvmArgs.add((String) element);
            }
            return new PellaroArgs(string(object, "plix_jar"), string(object, "main_class"),
                    jvmArgs);
        }

        private static String string(Map<?, ?> object, String key) throws IOException {
            Object value = object.get(key);
            if (!(value instanceof String)) {
                throw new IOException("\"" + key + "\" is not a string");
            }
            return (String) value;
        }

        private static byte[] readAll(InputStream in) throws IOException {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] buffer = new byte[4096];
            for (int n = in.read(buffer); n > 0; n = in.read(buffer)) {
                out.write(buffer, 0, n);
            }
            return out.toByteArray();
        }
    }

    /** A strict reader of one JSON document: objects, arrays, strings, numbers, literals. */
    static final class Json {
        private final String text;
        private int at;

        Json(String text) {
            this.text = text;
        }

        Object document() throws IOException {
            Object value = value();
            skipSpace();
            if (at != text.length()) {
                throw error("trailing characters");
            }
            return value;
        }

        private Object value() throws IOException {
            skipSpace();
            if (at >= text.length()) {
                throw error("unexpected end of input");
            }
            char c = text.charAt(at);
            switch (c) {
                case '{':
                    return object();
                case '[':
                    return array();
                case '"':
                    return string();
                case 't':
                    return literal("true", Boolean.TRUE);
                case 'f':
                    return literal("false", Boolean.FALSE);
                case 'n':
                    return literal("null", null);
                default:
                    return number();
            }
        }

        private Map<String, Object> object() throws IOException {
            Map<String, Object> object = new LinkedHashMap<String, Object>();
            ++at;
            skipSpace();
            if (peek('}')) {
                ++at;
                return object;
            }
            for (;;) {
                skipSpace();
                if (!peek('"')) {
                    throw error("expected a key");
                }
                String key = string();
                skipSpace();
                expect(':');
                object.put(key, value());
                skipSpace();
                if (peek(',')) {
                    ++at;
                    continue;
                }
                expect('}');
                return object;
            }
        }

        private List<Object> array() throws IOException {
            List<Object> array = new ArrayList<Object>();
            ++at;
            skipSpace();
            if (peek(']')) {
                ++at;
                return array;
            }
            for (;;) {
                array.add(value());
                skipSpace();
                if (peek(',')) {
                    ++at;
                    continue;
                }
                expect(']');
                return array;
            }
        }

        private String string() throws IOException {
            StringBuilder out = new StringBuilder();
            ++at;
            for (;;) {
                if (at >= text.length()) {
                    throw error("unterminated string");
                }
                char c = text.charAt(at++);
                if (c == '"') {
                    return out.toString();
                }
                if (c < 0x20) {
                    throw error("control character in string");
                }
                if (c != '\\') {
                    out.append(c);
                    continue;
                }
                if (at >= text.length()) {
                    throw error("unterminated escape");
                }
                char e = text.charAt(at++);
                switch (e) {
                    case '"': out.append('"'); break;
                    case '\\': out.append('\\'); break;
                    case '/': out.append('/'); break;
                    case 'b': out.append('\b'); break;
                    case 'f': out.append('\f'); break;
                    case 'n': out.append('\n'); break;
                    case 'r': out.append('\r'); break;
                    case 't': out.append('\t'); break;
                    case 'u':
                        if (at + 4 > text.length()) {
                            throw error("short unicode escape");
                        }
                        try {
                            out.append((char) Integer.parseInt(text.substring(at, at + 4), 16));
                        } catch (NumberFormatException bad) {
                            throw error("bad unicode escape");
                        }
                        at += 4;
                        break;
                    default:
                        throw error("unknown escape");
                }
            }
        }

        private Object literal(String word, Object value) throws IOException {
            if (!text.startsWith(word, at)) {
                throw error("unexpected character");
            }
            at += word.length();
            return value;
        }

        private Object number() throws IOException {
            int start = at;
            while (at < text.length() && "+-0123456789.eE".indexOf(text.charAt(at)) >= 0) {
                ++at;
            }
            if (start == at) {
                throw error("unexpected character");
            }
            try {
                return Double.valueOf(text.substring(start, at));
            } catch (NumberFormatException bad) {
                throw error("bad number");
            }
        }

        private void skipSpace() {
            while (at < text.length() && " \t\r\n".indexOf(text.charAt(at)) >= 0) {
                ++at;
            }
        }

        private boolean peek(char c) {
            return at < text.length() && text.charAt(at) == c;
        }

        private void expect(char c) throws IOException {
            if (!peek(c)) {
                throw error("expected '" + c + "'");
            }
            ++at;
        }

        private IOException error(String what) {
            return new IOException("JSON " + what + " at offset " + at);
        }
    }

    /** The Java executable and the arguments of this process. */
    static final class ProcessArgs {
        private ProcessArgs() {}

        /** The arguments after the executable, or null after logging why they are unknown. */
        static List<String> ownArguments() {
            if (System.getProperty("os.name", "").startsWith("Windows")) {
                List<String> arguments = windowsArguments();
                if (arguments == null) {
                    Log.error("Failed to gather windows process arguments!", null);
                }
                return arguments;
            }
            List<String> arguments = processHandleArguments();
            if (arguments == null) {
                arguments = procArguments();
            }
            if (arguments == null || arguments.isEmpty()) {
                Log.error("Failed to find process arguments, does the jvm just give up on this "
                        + "platform as well?", null);
                return null;
            }
            return arguments;
        }

        static String javaExecutable() {
            Object command = processInfo("command");
            if (command instanceof String) {
                return (String) command;
            }
            return System.getProperty("java.home") + File.separator + "bin" + File.separator
                    + "java";
        }

        /**
         * ProcessHandle.current().info().<method>() unwrapped from its Optional, on runtimes
         * that have it; null otherwise. Called through the public interfaces: the classes
         * behind them are not accessible.
         */
        private static Object processInfo(String method) {
            try {
                Class<?> handle = Class.forName("java.lang.ProcessHandle");
                Class<?> infoType = Class.forName("java.lang.ProcessHandle$Info");
                Object current = handle.getMethod("current").invoke(null);
                Object info = handle.getMethod("info").invoke(current);
                Object optional = infoType.getMethod(method).invoke(info);
                return optional.getClass().getMethod("orElse", Object.class).invoke(optional,
                        (Object) null);
            } catch (Exception notAvailable) {
                return null;
            }
        }

        private static List<String> processHandleArguments() {
            Object array = processInfo("arguments");
            if (!(array instanceof String[])) {
                return null;
            }
            return new ArrayList<String>(Arrays.asList((String[]) array));
        }

        /** Java 8 on Linux: the NUL-separated command line of this process. */
        private static List<String> procArguments() {
            File cmdline = new File("/proc/self/cmdline");
            if (!cmdline.exists()) {
                return null;
            }
            try {
                String text = new String(Files.readAllBytes(cmdline.toPath()),
                        StandardCharsets.UTF_8);
                List<String> pieces = new ArrayList<String>(Arrays.asList(text.split("\0")));
                return pieces.isEmpty() ? null : new ArrayList<String>(pieces.subList(1,
                        pieces.size()));
            } catch (IOException e) {
                return null;
            }
        }

        private static List<String> windowsArguments() {
            try {
                String name = java.lang.management.ManagementFactory.getRuntimeMXBean().getName();
                String pid = name.substring(0, name.indexOf('@'));
                Process query = new ProcessBuilder("powershell.exe", "-NoLogo", "-NoProfile",
                        "-NonInteractive", "-Command",
                        "(Get-CimInstance Win32_Process -Filter \"ProcessId = " + pid
                                + "\").CommandLine").redirectErrorStream(true).start();
                BufferedReader reader = new BufferedReader(new InputStreamReader(
                        query.getInputStream(), StandardCharsets.UTF_8));
                String line = reader.readLine();
                waitQuietly(query);
                if (line == null) {
                    return null;
                }
                return splitWindowsCommandLine(line.trim());
            } catch (Exception e) {
                return null;
            }
        }

        /**
         * The arguments after the program name, split as the C runtime of the Java launcher
         * split them: a quoted part may hold spaces, 2n backslashes before a quote are n
         * backslashes and the quote delimits, 2n+1 are n and a literal quote, other backslashes
         * are literal, and "" inside quotes is a literal quote. Cutting at every space instead
         * would break a path such as "C:\Users\Jo Smith\server\fabric-server-launch.jar".
         */
        static List<String> splitWindowsCommandLine(String line) {
            int at = 0;
            if (line.startsWith("\"")) {
                int close = line.indexOf('"', 1);
                at = close < 0 ? line.length() : close + 1;
            } else {
                while (at < line.length() && !isBlank(line.charAt(at))) {
                    ++at;
                }
            }
            List<String> arguments = new ArrayList<String>();
            for (;;) {
                while (at < line.length() && isBlank(line.charAt(at))) {
                    ++at;
                }
                if (at >= line.length()) {
                    return arguments;
                }
                StringBuilder argument = new StringBuilder();
                at = readArgument(line, at, argument);
                arguments.add(argument.toString());
            }
        }

        /** Reads one argument starting at `at`; answers the index after it. */
        private static int readArgument(String line, int at, StringBuilder argument) {
            boolean quoted = false;
            while (at < line.length() && (quoted || !isBlank(line.charAt(at)))) {
                int backslashes = 0;
                while (at < line.length() && line.charAt(at) == '\\') {
                    ++backslashes;
                    ++at;
                }
                if (at < line.length() && line.charAt(at) == '"') {
                    appendBackslashes(argument, backslashes / 2);
                    if (backslashes % 2 == 1) {
                        argument.append('"');
                    } else if (quoted && at + 1 < line.length() && line.charAt(at + 1) == '"') {
                        argument.append('"');
                        ++at;
                    } else {
                        quoted = !quoted;
                    }
                    ++at;
                } else {
                    appendBackslashes(argument, backslashes);
                    if (at < line.length() && (quoted || !isBlank(line.charAt(at)))) {
                        argument.append(line.charAt(at++));
                    }
                }
            }
            return at;
        }

        private static void appendBackslashes(StringBuilder argument, int count) {
            for (int i = 0; i < count; ++i) {
                argument.append('\\');
            }
        }

        private static boolean isBlank(char c) {
            return c == ' ' || c == '\t';
        }
    }

    /** Log lines on standard output: "[time] [thread/LEVEL] (ServerLauncher) message". */
    static final class Log {
        private static boolean debug;
        private static final PrintStream OUT = System.out;

        private Log() {}

        static void init() {
            debug = Boolean.getBoolean("pellaro_serverlauncher.debug")
                    || Boolean.parseBoolean(System.getenv("PELLARO_SERVERLAUNCHER_DEBUG"));
        }

        static void debug(String message) {
            if (debug) {
                write("DEBUG", message, null);
            }
        }

        static void info(String message) {
            write("INFO", message, null);
        }

        static void error(String message, Throwable cause) {
            write("ERROR", message, cause);
        }

        private static synchronized void write(String level, String message, Throwable cause) {
            String time = new SimpleDateFormat("HH:mm:ss").format(new Date());
            OUT.println("[" + time + "] [" + Thread.currentThread().getName() + "/" + level
                    + "] (ServerLauncher) " + message);
            if (cause != null) {
                cause.printStackTrace(OUT);
            }
            OUT.flush();
        }
    }
}
