// Stand-in for a loader's server launcher: like the real one, it finds the game's main class in
// "fabric-server-launch.properties" on the class path and runs it.
package standin.loader;

import java.io.InputStream;
import java.util.Properties;

public final class ServerLauncher {
    private ServerLauncher() {}

    public static void main(String[] args) throws Exception {
        Properties properties = new Properties();
        try (InputStream in = ServerLauncher.class.getClassLoader()
                .getResourceAsStream("fabric-server-launch.properties")) {
            if (in != null) {
                properties.load(in);
            }
        }
        String mainClass = properties.getProperty("launch.mainClass");
        System.out.println("stand-in launcher: starting " + mainClass);
        Class.forName(mainClass).getMethod("main", String[].class).invoke(null, (Object) args);
    }
}
