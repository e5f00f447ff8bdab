package net.fabricmc.loader.impl.launch.server;

import java.io.InputStream;
import java.util.Arrays;
import java.util.Properties;

/** Stands in for the Fabric server launcher: reports what it was started with and ends. */
public final class FabricServerLauncher {
    public static void main(String[] args) throws Exception {
        Properties properties = new Properties();
        try (InputStream in = FabricServerLauncher.class.getResourceAsStream("/fabric-server-launch.properties")) {
            if (in != null) {
                properties.load(in);
            }
        }
        System.out.println("fixture fabric server: launch.mainClass="
                + properties.getProperty("launch.mainClass", "<none>")
                + " args=" + Arrays.toString(args));
    }
}
