package net.fabricmc.loader.impl.launch.server;

import java.io.BufferedReader;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.util.Arrays;
import java.util.Properties;

/**
 * Stands in for the Fabric server launcher: reports what it was started with, then runs like a
 * server console until "stop" or the end of its input.
 */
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
        System.out.println("fixture fabric server: ready, type \"stop\" to stop");
        BufferedReader console = new BufferedReader(new InputStreamReader(System.in));
        for (String line = console.readLine(); line != null; line = console.readLine()) {
            if (line.trim().equals("stop")) {
                break;
            }
        }
        System.out.println("fixture fabric server: stopped");
    }
}
