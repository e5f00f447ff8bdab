package net.pellaromc.plix;

import java.lang.instrument.Instrumentation;

/** Stands in for the Plix agent: announces itself and changes nothing. */
public final class Agent {
    public static void premain(String arguments, Instrumentation instrumentation) {
        System.out.println("fixture plix agent loaded");
    }
}
