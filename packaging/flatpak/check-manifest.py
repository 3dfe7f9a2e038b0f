#!/usr/bin/env python3
"""Checks the Flatpak manifest without the Flatpak runtime: its YAML syntax, what the player needs of
it (app id, runtime, permissions, the modules and their sources), and that the player's own module
configures with its options against Debian's packages of the modules built before it.

Usage: check-manifest.py MANIFEST SOURCE_DIR WORK_DIR"""
import subprocess
import sys

import yaml

manifest_path, source_dir, work_dir = sys.argv[1:4]
faults = []


def need(condition, text):
    if not condition:
        faults.append(text)


with open(manifest_path, encoding="utf-8") as f:
    manifest = yaml.safe_load(f)

need(manifest.get("app-id") == "com.tembrolabs.TembroPlayer", "app-id is not the AppStream id")
need(manifest.get("runtime") == "org.kde.Platform", "runtime is not the KDE runtime")
need(manifest.get("sdk") == "org.kde.Sdk", "sdk is not the KDE SDK")
need(str(manifest.get("runtime-version", "")).startswith("6."), "runtime-version is not a KDE 6 runtime")
need(manifest.get("command") == "tembro-player", "command is not tembro-player")

args = manifest.get("finish-args", [])
for wanted in ["--socket=wayland", "--socket=fallback-x11", "--socket=pulseaudio", "--share=network",
               "--own-name=org.mpris.MediaPlayer2.tembroplayer", "--talk-name=org.freedesktop.FileManager1",
               "--talk-name=org.kde.StatusNotifierWatcher", "--talk-name=org.freedesktop.Notifications"]:
    need(wanted in args, "finish-args lack " + wanted)
need("--socket=x11" not in args, "plain X11 beside Wayland: use --socket=fallback-x11")

modules = manifest.get("modules", [])
names = [m.get("name") for m in modules]
for wanted in ["qcoro", "nlohmann-json", "pugixml", "taglib"]:
    need(wanted in names, "no module " + wanted)
need(names[-1:] == ["tembro-player"], "the player is not the last module")
for module in modules:
    name = module.get("name")
    need(module.get("buildsystem") in ("cmake", "cmake-ninja", "meson", "simple", "autotools"),
         f"{name}: no known buildsystem")
    sources = module.get("sources", [])
    need(sources, f"{name}: no sources")
    for source in sources:
        kind = source.get("type")
        if kind == "git":
            need(source.get("url", "").startswith("https://") and (source.get("tag") or source.get("commit")),
                 f"{name}: a git source needs an https url and a tag or commit")
        elif kind in ("archive", "file"):
            need(source.get("url", "").startswith("https://") and (source.get("sha256") or source.get("sha512")),
                 f"{name}: an {kind} source needs an https url and a checksum")
        elif kind == "dir":
            need(source.get("path"), f"{name}: a dir source needs a path")
        else:
            faults.append(f"{name}: unexpected source type {kind}")

# The player's module configures with the manifest's options, against the Debian packages of QCoro,
# nlohmann-json, pugixml and TagLib (what the modules above build inside the sandbox).
player = modules[-1] if modules else {}
configure = ["cmake", "-S", source_dir, "-B", work_dir, "-G", "Ninja"] + list(player.get("config-opts", []))
result = subprocess.run(configure, capture_output=True, text=True)
if result.returncode != 0:
    faults.append("the player's module does not configure:\n" + result.stdout[-3000:] + result.stderr[-3000:])

for fault in faults:
    print("flatpak manifest:", fault)
print("flatpak manifest:", "ok" if not faults else f"{len(faults)} faults")
sys.exit(1 if faults else 0)
