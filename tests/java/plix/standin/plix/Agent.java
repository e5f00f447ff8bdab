// Stand-in for the Plix agent: marks the JVM it was loaded into.
package standin.plix;

import java.lang.instrument.Instrumentation;

public final class Agent {
    private Agent() {}

    public static void premain(String arguments, Instrumentation instrumentation) {
        System.setProperty("standin.plix.loaded", "true");
        System.out.println("stand-in plix agent loaded");
    }
}
