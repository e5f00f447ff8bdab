#!/usr/bin/env python3
"""Writes the fixture data set under tests/data/http (see tests/data/README.md).

Run from anywhere: python3 tests/data/tools/generate.py. Needs javac (any JDK >= 9) for the few
classes inside the loader and Plix jars. The output is deterministic: fixed zip times, sorted
inputs, so running it again changes nothing unless this script changed.
"""

import hashlib
import io
import json
import pathlib
import shutil
import subprocess
import tempfile
import zipfile

HERE = pathlib.Path(__file__).resolve().parent
HTTP = HERE.parent / "http"
RELEASES = "${BASE}/releases/"
ZIP_TIME = (1980, 1, 1, 0, 0, 0)

# ---------------------------------------------------------------------------------------------
# Helpers


def write_text(path, text):
    target = HTTP / path
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_text(text, encoding="utf-8")


def write_json(path, value):
    write_text(path, json.dumps(value, indent=2) + "\n")


def write_bytes(path, data):
    target = HTTP / path
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(data)


def make_jar(manifest_lines, files=()):
    """A small valid jar: META-INF/, the manifest, then the given (name, bytes) entries."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as jar:
        directory = zipfile.ZipInfo("META-INF/", ZIP_TIME)
        directory.external_attr = (0o40755 << 16) | 0x10
        jar.writestr(directory, b"")
        manifest = "Manifest-Version: 1.0\r\n" + "".join(line + "\r\n" for line in manifest_lines)
        for name, data in [("META-INF/MANIFEST.MF", (manifest + "\r\n").encode())] + list(files):
            info = zipfile.ZipInfo(name, ZIP_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o100644 << 16
            jar.writestr(info, data)
    return buffer.getvalue()


def sha1(data):
    return hashlib.sha1(data).hexdigest()


def maven_path(coordinate):
    group, artifact, version = coordinate.split(":")
    return f"{group.replace('.', '/')}/{artifact}/{version}/{artifact}-{version}.jar"


def compile_classes():
    """Compiles tools/java into {class file name: bytes}."""
    sources = sorted(str(p) for p in (HERE / "java").rglob("*.java"))
    with tempfile.TemporaryDirectory() as out:
        subprocess.run(["javac", "--release", "8", "-d", out] + sources, check=True)
        return {
            str(p.relative_to(out)): p.read_bytes() for p in sorted(pathlib.Path(out).rglob("*.class"))
        }


# ---------------------------------------------------------------------------------------------
# Jars of the maven repository (${BASE}/releases/...)

# Libraries with a fixed version, listed with "sha1" and "size" in the launch profiles.
FIXED_LIBRARIES = [
    "net.fabricmc:sponge-mixin:0.15.3+mixin.0.8.7",
    "org.ow2.asm:asm:9.7.1",
    "org.ow2.asm:asm-tree:9.7.1",
    "org.quiltmc:quilt-json5:1.0.4+final",
]
# Library upgrades of /v3/versions/libraries/1.8.9.
UPGRADES_1_8_9 = [
    "org.ow2.asm:asm:9.6",
    "com.google.guava:guava:33.0.0-jre",
    "com.google.code.gson:gson:2.10.1",
]
PLIX_VERSION = "1.2.0"


def library_jar(coordinate):
    return make_jar([f"Implementation-Title: {coordinate.split(':')[1]}",
                     f"Implementation-Version: {coordinate.split(':')[2]}"])


def write_repository(classes):
    jars = {}
    for coordinate in FIXED_LIBRARIES + UPGRADES_1_8_9 + ["org.lwjgl.lwjgl:lwjgl:2.9.0"]:
        jar = library_jar(coordinate)
        write_bytes("releases/" + maven_path(coordinate), jar)
        jars[coordinate] = jar

    fabric_class = "net/fabricmc/loader/impl/launch/server/FabricServerLauncher.class"
    quilt_class = "org/quiltmc/loader/impl/launch/server/QuiltServerLauncher.class"
    plix_class = "net/pellaromc/plix/Agent.class"
    # One jar serves every version of these (wildcard directories "_").
    write_bytes("releases/net/fabricmc/fabric-loader/_/_", make_jar(
        ["Main-Class: net.fabricmc.loader.impl.launch.server.FabricServerLauncher"],
        [(fabric_class, classes[fabric_class])]))
    write_bytes("releases/org/quiltmc/quilt-loader/_/_", make_jar(
        ["Main-Class: org.quiltmc.loader.impl.launch.server.QuiltServerLauncher"],
        [(quilt_class, classes[quilt_class])]))
    write_bytes("releases/net/pellaromc/verdane-intermediary/_/_", make_jar(
        [], [("mappings/mappings.tiny", b"tiny\t2\t0\tofficial\tintermediary\n")]))

    plix = make_jar([f"Premain-Class: net.pellaromc.plix.Agent",
                     f"Implementation-Version: {PLIX_VERSION}"], [(plix_class, classes[plix_class])])
    write_bytes(f"releases/net/pellaromc/plix/{PLIX_VERSION}/plix-{PLIX_VERSION}.jar", plix)
    write_bytes("api/maven/latest/file/releases/net/pellaromc/plix", plix)
    write_json("api/maven/latest/version/releases/net/pellaromc/plix",
               {"version": PLIX_VERSION, "isSnapshot": False})
    return jars


# ---------------------------------------------------------------------------------------------
# Metadata service (/v3/versions/...)

GENERATIONS = {"latestIntermediaryGeneration": 3, "stableIntermediaryGeneration": 2}
INTERMEDIARY_GEN2 = ["1.14.4", "18w50a", "1.9-pending", "1.8.9", "1.5.2", "1.2.5-client",
                     "1.2.5-server", "b1.7.3-server", "a1.2.6"]
INTERMEDIARY_GEN3 = ["1.14.4", "1.8.9", "1.7.10", "b1.7.3-client", "b1.7.3-server"]
FABRIC_LOADERS = [("0.17.0-beta.1", 7), ("0.16.5", 6), ("0.16.4", 5)]
QUILT_LOADERS = [("0.29.1", 12), ("0.29.0-beta.3", 11)]


def intermediary_list(versions):
    return [{"maven": f"net.pellaromc:verdane-intermediary:{v}", "version": v, "stable": True}
            for v in versions]


def loader_list(group_artifact, versions):
    return [{"separator": ".", "build": build, "maven": f"{group_artifact}:{version}",
             "version": version, "stable": "-" not in version} for version, build in versions]


def fixed_library(coordinate, jars):
    return {"name": coordinate, "url": RELEASES, "sha1": sha1(jars[coordinate]),
            "size": len(jars[coordinate])}


def fabric_profile(game, loader, server, jars):
    jvm = ["-Dlog4j2.formatMsgNoLookups=true"] if server else [
        "-DFabricMcEmu= net.minecraft.client.main.Main "]
    side = "Server" if server else "Client"
    return {
        "id": f"fabric-loader-{loader}-{game}",
        "inheritsFrom": game,
        "releaseTime": "2024-09-04T15:21:35+00:00",
        "time": "2024-09-04T15:21:35+00:00",
        "type": "release",
        "mainClass": f"net.fabricmc.loader.impl.launch.knot.Knot{side}",
        "arguments": {"game": [], "jvm": jvm},
        "libraries": [
            fixed_library("net.fabricmc:sponge-mixin:0.15.3+mixin.0.8.7", jars),
            fixed_library("org.ow2.asm:asm:9.7.1", jars),
            fixed_library("org.ow2.asm:asm-tree:9.7.1", jars),
            {"name": f"net.fabricmc:intermediary:{game}", "url": RELEASES},
            {"name": f"net.fabricmc:fabric-loader:{loader}", "url": RELEASES},
        ],
    }


def quilt_profile(game, loader, server, jars):
    profile = {
        "id": f"quilt-loader-{loader}-{game}",
        "inheritsFrom": game,
        "type": "release",
    }
    if server:
        profile["launcherMainClass"] = "org.quiltmc.loader.impl.launch.server.QuiltServerLauncher"
        profile["mainClass"] = "org.quiltmc.loader.impl.launch.knot.KnotServer"
        profile["arguments"] = {"game": [], "jvm": ["-Dloader.fixture=server"]}
    else:
        profile["mainClass"] = "org.quiltmc.loader.impl.launch.knot.KnotClient"
        profile["arguments"] = {"game": []}
    profile["libraries"] = [
        {"name": f"org.quiltmc:hashed:{game}", "url": RELEASES},
        {"name": f"org.quiltmc:quilt-loader:{loader}", "url": RELEASES},
        fixed_library("org.quiltmc:quilt-json5:1.0.4+final", jars),
        fixed_library("net.fabricmc:sponge-mixin:0.15.3+mixin.0.8.7", jars),
        fixed_library("org.ow2.asm:asm:9.7.1", jars),
    ]
    profile["releaseTime"] = "2025-03-02T18:04:11+00:00"
    profile["time"] = "2025-03-02T18:04:11+00:00"
    return profile


def write_metadata(jars):
    write_json("v3/versions/intermediary_generations", GENERATIONS)
    lists = {"": INTERMEDIARY_GEN2, "gen2/": INTERMEDIARY_GEN2, "gen3/": INTERMEDIARY_GEN3}
    for prefix, versions in lists.items():
        write_json(f"v3/versions/{prefix}intermediary", intermediary_list(versions))
        write_json(f"v3/versions/{prefix}fabric-loader/_body",
                   loader_list("net.fabricmc:fabric-loader", FABRIC_LOADERS))
        write_json(f"v3/versions/{prefix}quilt-loader/_body",
                   loader_list("org.quiltmc:quilt-loader", QUILT_LOADERS))

    # Launch profiles for any game and loader version. Plain form: ${1} game, ${2} loader;
    # generation form (the generation segment matched by "_"): ${2} game, ${3} loader.
    for prefix, game, loader in (("", "${1}", "${2}"), ("_/", "${2}", "${3}")):
        for name, build in (("fabric", fabric_profile), ("quilt", quilt_profile)):
            for server, leaf in ((False, "profile/json"), (True, "server/json")):
                write_json(f"v3/versions/{prefix}{name}-loader/_/_/{leaf}",
                           build(game, loader, server, jars))

    upgrades = [{"name": c, "url": RELEASES} for c in UPGRADES_1_8_9]
    for prefix in ("", "_/"):
        write_json(f"v3/versions/{prefix}libraries/1.8.9", upgrades)
        write_json(f"v3/versions/{prefix}libraries/_", [])


# ---------------------------------------------------------------------------------------------
# Game versions: manifests (web site), vanilla launch JSONs and jars (vendor), details documents

LEGACY_ARGS = "${auth_player_name} ${auth_session} --gameDir ${game_directory} --assetsDir ${game_assets}"
MODERN_ARGS = ("--username ${auth_player_name} --version ${version_name} --gameDir ${game_directory} "
               "--assetsDir ${assets_root} --assetIndex ${assets_index_name} --uuid ${auth_uuid} "
               "--accessToken ${auth_access_token} --userProperties ${user_properties} "
               "--userType ${user_type}")

# id, type, release time, style, main class, LWJGL library (coordinate, url kind), asset index,
# normalized version, sides with jars, details has libraries
VERSIONS = {
    "1.14.4": dict(type="release", time="2019-07-19T09:25:47+00:00", style="arguments",
                   main="net.minecraft.client.main.Main", lwjgl=("org.lwjgl:lwjgl:3.2.2", "vendor"),
                   assets="1.14", normalized="1.14.4"),
    "18w50a": dict(type="snapshot", time="2018-12-10T14:07:21+00:00", style="arguments",
                   main="net.minecraft.client.main.Main", lwjgl=("org.lwjgl:lwjgl:3.1.6", "vendor"),
                   assets="1.14", normalized="1.14-alpha.18.50.a"),
    "1.9-pending": dict(type="pending", time="2016-02-25T13:00:00+00:00", style="legacy-modern",
                        main="net.minecraft.client.main.Main",
                        lwjgl=("org.lwjgl.lwjgl:lwjgl:2.9.4", "vendor"), assets="1.9",
                        normalized="1.9.0-rc.0", details_libraries=False),
    "1.8.9": dict(type="release", time="2015-12-03T09:24:44+00:00", style="legacy-modern",
                  main="net.minecraft.client.main.Main",
                  lwjgl=("org.lwjgl.lwjgl:lwjgl:2.9.4", "vendor"), assets="1.8",
                  normalized="1.8.9"),
    "1.7.10": dict(type="release", time="2014-05-14T17:29:23+00:00", style="legacy-modern",
                   main="net.minecraft.client.main.Main",
                   lwjgl=("org.lwjgl.lwjgl:lwjgl:2.9.1", "vendor"), assets="1.7.10",
                   normalized="1.7.10"),
    "1.5.2": dict(type="release", time="2013-04-25T15:45:00+00:00", style="legacy",
                  main="net.minecraft.launchwrapper.Launch",
                  lwjgl=("org.lwjgl.lwjgl:lwjgl:2.9.0", "base"), assets="legacy",
                  normalized="1.5.2", asm=True),
    "1.3.2": dict(type="release", time="2012-08-15T22:00:00+00:00", style="legacy",
                  main="net.minecraft.launchwrapper.Launch",
                  lwjgl=("org.lwjgl.lwjgl:lwjgl:2.9.0", "vendor"), assets="legacy",
                  normalized="1.3.2"),
    "1.2.5": dict(type="release", time="2012-03-29T22:00:00+00:00", style="legacy",
                  main="net.minecraft.launchwrapper.Launch",
                  lwjgl=("org.lwjgl.lwjgl:lwjgl:2.9.0", "vendor"), assets="pre-1.6",
                  normalized="1.2.5"),
    "b1.7.3": dict(type="old_beta", time="2011-07-07T22:00:00+00:00", style="legacy",
                   main="net.minecraft.launchwrapper.Launch",
                   lwjgl=("org.lwjgl.lwjgl:lwjgl:2.9.0", "vendor"), assets="pre-1.6",
                   normalized="1.0.0-beta.7.3"),
    "a1.2.6": dict(type="old_alpha", time="2010-12-02T22:00:00+00:00", style="legacy",
                   main="net.minecraft.launchwrapper.Launch",
                   lwjgl=("org.lwjgl.lwjgl:lwjgl:2.9.0", "none"), assets="pre-1.6",
                   normalized="1.0.0-alpha.2.6", sides=("client",)),
}
MANIFEST_GEN2 = ["1.14.4", "18w50a", "1.9-pending", "1.8.9", "1.5.2", "1.3.2", "1.2.5", "b1.7.3",
                 "a1.2.6"]
MANIFEST_GEN3 = ["1.14.4", "1.8.9", "1.7.10", "1.3.2", "b1.7.3"]
LATEST = {"release": "1.14.4", "snapshot": "18w50a", "pending": "1.9-pending",
          "old_alpha": "a1.2.6", "old_beta": "b1.7.3", "alpha_server": "server-a0.2.8",
          "classic_server": "c0.30-s"}


def version_jars(version_id, version_info):
    jars = {}
    for side in version_info.get("sides", ("client", "server")):
        main = "net.minecraft.client.main.Main" if side == "client" else \
            "net.minecraft.server.MinecraftServer"
        info = json.dumps({"id": version_id, "name": version_id, "side": side}).encode()
        jar = make_jar([f"Main-Class: {main}"], [("version.json", info)])
        write_bytes(f"vendor/v1/objects/{sha1(jar)}/{side}.jar", jar)
        jars[side] = {"sha1": sha1(jar), "size": len(jar),
                      "url": f"${{VENDOR}}/v1/objects/{sha1(jar)}/{side}.jar"}
    return jars


def lwjgl_url(coordinate, kind):
    if kind == "vendor":
        return "${VENDOR}/" + maven_path(coordinate)
    return RELEASES + maven_path(coordinate)


def vanilla_libraries(version_info):
    coordinate, kind = version_info["lwjgl"]
    group, _, version = coordinate.split(":")
    names = [f"{group}:lwjgl:{version}", f"{group}:lwjgl-glfw:{version}"] \
        if version.startswith("3") else [f"{group}:lwjgl:{version}", f"{group}:lwjgl_util:{version}"]
    names = ["com.mojang:patchy:1.1", "com.google.code.gson:gson:2.2.4"] + names
    if version_info.get("asm"):
        names = ["net.minecraft:launchwrapper:1.5", "net.sf.jopt-simple:jopt-simple:4.5",
                 "org.ow2.asm:asm-all:4.1"] + names
    libraries = []
    for name in names:
        is_lwjgl = name.split(":")[0] == group
        url = lwjgl_url(name, kind) if is_lwjgl and kind != "none" else \
            "${VENDOR}/" + maven_path(name)
        artifact = {"path": maven_path(name), "sha1": sha1(name.encode()), "size": 1024,
                    "url": url}
        libraries.append({"downloads": {"artifact": artifact}, "name": name})
    return libraries


def vanilla_json(version_id, version_info, jars):
    launch = {}
    if version_info["style"] == "arguments":
        launch["arguments"] = {
            "game": MODERN_ARGS.split(" ") + [
                {"rules": [{"action": "allow", "features": {"is_demo_user": True}}],
                 "value": "--demo"},
                {"rules": [{"action": "allow", "features": {"has_custom_resolution": True}}],
                 "value": ["--width", "${resolution_width}", "--height", "${resolution_height}"]},
            ],
            "jvm": [
                {"rules": [{"action": "allow", "os": {"name": "osx"}}],
                 "value": ["-XstartOnFirstThread"]},
                "-Djava.library.path=${natives_directory}",
                "-Dminecraft.launcher.brand=${launcher_name}",
                "-cp",
                "${classpath}",
            ],
        }
    launch["assetIndex"] = {"id": version_info["assets"], "sha1": sha1(version_info["assets"].encode()),
                            "size": 4096, "totalSize": 123456789,
                            "url": f"${{VENDOR}}/v1/packages/{version_info['assets']}-assets.json"}
    launch["assets"] = version_info["assets"]
    launch["downloads"] = jars
    launch["id"] = version_id
    launch["libraries"] = vanilla_libraries(version_info)
    launch["mainClass"] = version_info["main"]
    if version_info["style"] == "legacy-modern":
        launch["minecraftArguments"] = MODERN_ARGS
    elif version_info["style"] == "legacy":
        launch["minecraftArguments"] = LEGACY_ARGS
    launch["minimumLauncherVersion"] = 21 if version_info["style"] == "arguments" else 14
    launch["releaseTime"] = version_info["time"]
    launch["time"] = version_info["time"]
    launch["type"] = version_info["type"]
    return launch


def details_document(version_id, version_info, jars):
    details = {"id": version_id, "normalizedVersion": version_info["normalized"], "downloads": jars}
    if version_info.get("details_libraries", True):
        coordinate, kind = version_info["lwjgl"]
        group, _, version = coordinate.split(":")
        libraries = [{"name": f"{group}:lwjgl-platform:{version}:natives-linux",
                      "artifact": {"url": "${VENDOR}/" + maven_path(
                          f"{group}:lwjgl-platform:{version}")}}]
        lwjgl = {"name": coordinate}
        if kind != "none":
            lwjgl["artifact"] = {"url": lwjgl_url(coordinate, kind)}
        libraries.append(lwjgl)
        libraries.append({"name": f"{group}:lwjgl_util:{version}",
                          "artifact": {"url": "${VENDOR}/" + maven_path(
                              f"{group}:lwjgl_util:{version}")}})
        details["libraries"] = libraries
    return details


def write_versions():
    for version_id, version_info in VERSIONS.items():
        jars = version_jars(version_id, version_info)
        write_json(f"vendor/v1/packages/{version_id}.json", vanilla_json(version_id, version_info, jars))
        write_json(f"mc-versions/details/{version_id}.json",
                   details_document(version_id, version_info, jars))

    def manifest(ids):
        return {"latest": LATEST, "versions": [
            {"id": v, "type": VERSIONS[v]["type"], "url": f"${{VENDOR}}/v1/packages/{v}.json",
             "time": VERSIONS[v]["time"], "releaseTime": VERSIONS[v]["time"],
             "details": f"${{BASE}}/mc-versions/details/{v}.json"} for v in ids]}

    write_json("mc-versions/version_manifest.json", manifest(MANIFEST_GEN2))
    write_json("mc-versions/gen2/version_manifest.json", manifest(MANIFEST_GEN2))
    write_json("mc-versions/gen3/version_manifest.json", manifest(MANIFEST_GEN3))


def main():
    if HTTP.exists():
        shutil.rmtree(HTTP)
    classes = compile_classes()
    jars = write_repository(classes)
    write_metadata(jars)
    write_versions()


if __name__ == "__main__":
    main()
