// Runs the carried launcher's Windows command-line splitting (reached by reflection, so that this
// jar builds without the launcher) on every command line of standard input, NUL-separated, and
// prints each one's arguments as "[argument]" lines followed by "--".
package standin.probe;

import java.io.ByteArrayOutputStream;
import java.io.InputStream;
import java.lang.reflect.Method;
import java.nio.charset.StandardCharsets;
import java.util.List;

public final class SplitCommandLine {
    private SplitCommandLine() {}

    public static void main(String[] args) throws Exception {
        Method split = Class.forName("net.pellaromc.server_launcher.ServerLauncher$ProcessArgs")
                .getDeclaredMethod("splitWindowsCommandLine", String.class);
        split.setAccessible(true);
        StringBuilder out = new StringBuilder();
        for (String line : new String(readAll(System.in), StandardCharsets.UTF_8).split("\0")) {
            for (Object argument : (List<?>) split.invoke(null, line)) {
                out.append('[').append(argument).append("]\n");
            }
            out.append("--\n");
        }
        System.out.write(out.toString().getBytes(StandardCharsets.UTF_8));
        System.out.flush();
    }

    private static byte[] readAll(InputStream in) throws Exception {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        byte[] buffer = new byte[65536];
        for (int n = in.read(buffer); n > 0; n = in.read(buffer)) {
            bytes.write(buffer, 0, n);
        }
        return bytes.toByteArray();
    }
}
