package org.quiltmc.loader.impl.launch.server;

import java.util.Arrays;

/** Stands in for the Quilt server launcher: reports what it was started with and ends. */
public final class QuiltServerLauncher {
    public static void main(String[] args) {
        System.out.println("fixture quilt server: args=" + Arrays.toString(args));
    }
}
