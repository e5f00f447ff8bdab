// Stand-in for the loader's game main class (the name the fixture profiles give): reports how it
// was started and where the intermediary mappings come from, with -Dstandin.wait=true waits for a
// stop request (SIGTERM or Ctrl-C) and reports it, and with -Dstandin.exit=N ends with status N,
// as a crashed server does.
package net.fabricmc.loader.impl.launch.knot;

import java.io.File;
import java.util.Arrays;
import java.util.concurrent.CountDownLatch;

public final class KnotServer {
    private KnotServer() {}

    public static void main(String[] args) throws Exception {
        report("pid", Long.toString(ProcessHandle.current().pid()));
        report("args", Arrays.toString(args));
        report("cwd", new File("").getAbsolutePath());
        report("fabric.gameJarPath", System.getProperty("fabric.gameJarPath"));
        report("loader.gameJarPath", System.getProperty("loader.gameJarPath"));
        report("plix", System.getProperty("standin.plix.loaded", "absent"));
        report("marker", System.getProperty("standin.marker", "absent"));
        report("shared resource", resourceOwner("standin/Shared.txt"));
        report("mappings", resourceOwner("mappings/mappings.tiny"));
        if (Boolean.getBoolean("standin.wait")) {
            final CountDownLatch never = new CountDownLatch(1);
            Runtime.getRuntime().addShutdownHook(new Thread(() -> {
                report("stop", "got a stop request, saving and stopping");
            }));
            report("state", "waiting for a stop request");
            never.await();
        }
        report("state", "done");
        String exit = System.getProperty("standin.exit");
        if (exit != null) {
            System.exit(Integer.parseInt(exit));
        }
    }

    private static String resourceOwner(String name) {
        java.net.URL url = KnotServer.class.getClassLoader().getResource(name);
        return url == null ? "absent" : url.toString();
    }

    private static synchronized void report(String key, String value) {
        System.out.println("stand-in server " + key + ": " + value);
        System.out.flush();
    }
}
