// node's vortelix-sim.js against the native vortelix-sim: every case runs both, one after the
// other, in a fresh copy of the same folder at the same path, and compares the exit status,
// stdout, stderr and every file the folder holds afterwards (the user's configuration folder
// among them), byte for byte and mode for mode.
import {spawnSync} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import {webBuild} from "../web_build.mjs";

const web = webBuild("vortelix-sim.js", "vortelix-sim.wasm", "../release/vortelix-sim",
                     "../release/disk/VORTELIX.GFX");
// scripts/web builds the native release build beside the web build: its program, and the demo
// disk both editions carry.
const release = path.resolve(web, "../release");
const nativeSim = path.join(release, "vortelix-sim");
const nodeSim = path.join(web, "vortelix-sim.js");
const demoDisk = path.join(release, "disk");
const kRunSeconds = 120;

// VORTELIX.CFG: device, model, port, IRQ, DMA, rate, output mode (bits 1 mono, 2 stereo, 4 8-bit,
// 8 16-bit), each 16 bits little-endian.
function config({device = 3, model = 5, port = 0x220, irq = 5, dma = 1, rate, mode}) {
    const bytes = Buffer.alloc(14);
    [device, model, port, irq, dma].forEach((value, index) =>
                                                bytes.writeUInt16LE(value, index * 2));
    bytes.writeUInt16LE(rate, 10);
    bytes.writeUInt16LE(mode, 12);
    return bytes;
}
// What detection preselects for the headless output: 44,100 Hz, 16-bit mono.
const kDetected = config({rate : 44100, mode : 9});
const kEightBitStereo = config({rate : 22050, mode : 6});
// As the dialog writes No Sound: no port, IRQ or DMA.
const kNoSound = config(
    {device : 4, model : 1, port : 0xffff, irq : 0xffff, dma : 0xffff, rate : 44100, mode : 0});

// The folders a case starts in, each made once.
const root = fs.mkdtempSync(path.join(os.tmpdir(), "vortelix-identity-"));
const sources = {};
function source(name, make) {
    const folder = path.join(root, "sources", name);
    fs.mkdirSync(folder, {recursive : true});
    make(folder);
    sources[name] = folder;
}
const demoWith = (cfg) => (folder) => {
    fs.cpSync(demoDisk, folder, {recursive : true});
    if (cfg) {
        fs.writeFileSync(path.join(folder, "VORTELIX.CFG"), cfg);
    }
};
source("demo", demoWith(null));
source("detected", demoWith(kDetected));
source("eightBit", demoWith(kEightBitStereo));
source("noSound", demoWith(kNoSound));
source("empty", (folder) => fs.mkdirSync(path.join(folder, "nodisk")));
source("zip", (folder) => {
    const zipped = spawnSync("zip", [ "-q", "-X", "-r", path.join(folder, "DEMO.ZIP"), "." ],
                             {cwd : demoDisk, encoding : "utf8"});
    if (zipped.status !== 0) {
        throw new Error(`zip failed: ${zipped.error ?? zipped.stderr}`);
    }
    fs.writeFileSync(path.join(folder, "NOTZIP.ZIP"), "PK\x03\x04 but no archive");
});

const kStaleTemporary = ".t.txt.vortelix-AbC123";
const kEsc = "01";
const fKeys = [ "3B", "3C", "3D", "44", "57", "58" ]; // F1, F2, F3, F10, F11, F12
// Keys at ticks on the main screen: songs, volume up and down by one and by 16, back and forward
// a pattern, then Esc; each key's release follows it.
const mainScreenKeys = [
    ...fKeys.map((key, index) => ["--key", `${1000 + index * 40}:${key}`]),
    [ "--key", "1300:4E,CE,4E,CE" ],
    [ "--key", "1320:4A,CA" ],
    [ "--key", "1340:51,D1" ],
    [ "--key", "1360:49,C9" ],
    [ "--key", "1380:4B,CB" ],
    [ "--key", "1400:4D,CD" ],
    [ "--key", `1500:${kEsc},81` ],
].flat();

const cases = [
    {name : "help", source : "empty", args : [ "--help" ]},
    {name : "version", source : "empty", args : [ "--version" ]},
    {name : "bad option", source : "empty", args : [ "--bogus" ]},
    {name : "bad value", source : "empty", args : [ "--dump", "x:y.bin" ]},
    {name : "no disk named", source : "empty", args : [ "nodisk" ]},
    {name : "no disk here", source : "empty", cwd : "nodisk", args : [ "--frames", "20" ]},
    {
        name : "no config, no answers",
        source : "demo",
        args : [ "--frames", "30", "--trace", "t.txt" ]
    },
    {
        name : "answers: detected",
        source : "demo",
        input : "\r\r\r\r\r\r",
        args : [ "--frames", "30", "--trace", "t.txt" ]
    },
    {
        name : "answers: other port and rate",
        source : "demo",
        input : "\r\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\r2a0\r\r\r\x1b[B\r11111\n\n",
        args : [ "--frames", "30" ]
    },
    {name : "answers: no sound", source : "demo", input : "\x1b[B\r", args : [ "--frames", "30" ]},
    {
        name : "answers: Esc at the IRQ list",
        source : "demo",
        input : "\r\r\x1b",
        args : [ "--frames", "30" ]
    },
    {
        name : "intro dumps and snaps",
        source : "detected",
        args : [
            "--frames", "420", "--dump", "0:d0.bin", "--dump", "30:d30.bin", "--snap", "30:s30.png",
            "--dump", "150:d150.bin", "--snap", "150:s150.png", "--dump", "400:d400.bin", "--snap",
            "400:s400.png"
        ]
    },
    {
        name : "main screen dumps and snaps",
        source : "detected",
        args : [
            "--frames", "2000", "--dump", "900:d900.bin", "--snap", "900:s900.png", "--dump",
            "1999:d1999.bin", "--snap", "1999:s1999.png"
        ]
    },
    {
        name : "keys, trace and text",
        source : "detected",
        args : [
            "--frames", "3000", "--trace", "t.txt", "--text", "x.bin", ...mainScreenKeys, "--dump",
            "1310:d1310.bin", "--snap", "1390:s1390.png"
        ]
    },
    {
        name : "Esc at the intro",
        source : "detected",
        args : [ "--frames", "3000", "--trace", "t.txt", "--key", `200:${kEsc}`, "--text", "x.bin" ]
    },
    {
        name : "window closed",
        source : "detected",
        args : [ "--frames", "1200", "--trace", "t.txt", "--text", "x.bin" ]
    },
    {
        name : "WAV as detected",
        source : "detected",
        args : [ "--frames", "1300", "--wav", "w.wav", "--key", "1000:3C", "--trace", "t.txt" ]
    },
    {
        name : "WAV 22050 Hz 8-bit stereo",
        source : "eightBit",
        args : [ "--frames", "1300", "--wav", "w.wav", "--key", "1000:57", "--trace", "t.txt" ]
    },
    {
        name : "no sound",
        source : "noSound",
        args : [ "--frames", "1100", "--wav", "w.wav", "--trace", "t.txt", "--snap", "1050:s.png" ]
    },
    {
        name : "clock 0",
        source : "detected",
        args : [ "--clock", "0", "--frames", "4700", "--snap", "4650:s.png", "--trace", "t.txt" ]
    },
    {
        name : "clock at the top",
        source : "detected",
        args : [ "--clock", "2147483600", "--frames", "4700", "--snap", "4650:s.png" ]
    },
    {name : "clock out of range", source : "detected", args : [ "--clock", "4000000000" ]},
    {
        name : "exit page without colours",
        source : "detected",
        env : {NO_COLOR : "1"},
        args : [ "--frames", "1000", "--text", "x.bin" ]
    },
    {
        name : "exit page on a dumb terminal",
        source : "detected",
        env : {TERM : "dumb"},
        args : [ "--frames", "1000" ]
    },
    {
        name : "exit page on a terminal",
        source : "detected",
        terminal : true,
        env : {TERM : "xterm"},
        args : [ "--frames", "1000" ]
    },
    {
        name : "zipped disk, answers",
        source : "zip",
        input : "\r\r\r\r\r\r",
        args : [
            "DEMO.ZIP", "--frames", "1000", "--snap", "950:s.png", "--trace", "t.txt", "--text",
            "x.bin"
        ]
    },
    {
        name : "trace unwritable",
        source : "detected",
        args : [ "--trace", "/dev/full", "--frames", "30" ]
    },
    {
        // A killed run's temporary: the native run removes it, the node run cannot tell it from
        // a live run's (WebAssembly's flock always succeeds) and leaves it.
        name : "stale temporary",
        source : "detected",
        prepare : (folder) => {
            const stale = path.join(folder, kStaleTemporary);
            fs.writeFileSync(stale, "half a trace");
            const anHourAgo = Date.now() / 1000 - 3600;
            fs.utimesSync(stale, anHourAgo, anHourAgo);
        },
        args : [ "--trace", "t.txt", "--frames", "30" ],
        differs : [ `${kStaleTemporary}: only in node's folder` ]
    },
    {
        // The old file's mode stays on the one that replaces it.
        name : "read-only outputs replaced",
        source : "detected",
        prepare : (folder) => {
            for (const name of ["t.txt", "s.png"]) {
                fs.writeFileSync(path.join(folder, name), "old");
                fs.chmodSync(path.join(folder, name), 0o444);
            }
        },
        args : [ "--trace", "t.txt", "--snap", "20:s.png", "--frames", "30" ]
    },
    {name : "not a zip", source : "zip", args : [ "NOTZIP.ZIP" ]},
];

// Every file under folder: relative path to its bytes and mode; a folder is an entry of its own.
function contents(folder) {
    const found = new Map();
    const walk = (relative) => {
        for (const entry of fs.readdirSync(path.join(folder, relative), {withFileTypes : true})) {
            const name = path.join(relative, entry.name);
            const full = path.join(folder, name);
            const mode = fs.lstatSync(full).mode;
            if (entry.isDirectory()) {
                found.set(name + "/", {mode, bytes : Buffer.alloc(0)});
                walk(name);
            } else {
                found.set(name, {mode, bytes : fs.readFileSync(full)});
            }
        }
    };
    walk("");
    return found;
}

// Where two byte strings first differ, in words; null when they are the same.
function firstDifference(native, node) {
    const length = Math.min(native.length, node.length);
    for (let i = 0; i < length; ++i) {
        if (native[i] !== node[i]) {
            const hex = (byte) => `0x${byte.toString(16).padStart(2, "0")}`;
            return `differ at byte ${i}: native ${hex(native[i])}, node ${hex(node[i])}`;
        }
    }
    if (native.length !== node.length) {
        return `native has ${native.length} bytes, node ${node.length} (the same up to ${length})`;
    }
    return null;
}

// One run in a fresh copy of the case's folder at root/run, moved to root/<side> afterwards.
function run(testCase, side, command) {
    const folder = path.join(root, "run");
    fs.rmSync(folder, {recursive : true, force : true});
    fs.cpSync(sources[testCase.source], folder, {recursive : true});
    testCase.prepare?.(folder);
    const home = path.join(folder, "home");
    fs.mkdirSync(home);
    const env = {
        ...process.env,
        HOME : home,
        XDG_CONFIG_HOME : path.join(home, ".config"),
        ...testCase.env
    };
    let words = [...command, ...testCase.args ];
    if (testCase.terminal) {
        // On a terminal of its own: script(1) runs the command on a new pseudo-terminal.
        const quoted = words.map((word) => `'${word.replaceAll("'", "'\\''")}'`).join(" ");
        words = [ "script", "-qefc", quoted, "/dev/null" ];
    }
    const started = process.hrtime.bigint();
    const result = spawnSync(words[0], words.slice(1), {
        cwd : path.join(folder, testCase.cwd ?? ""),
        env,
        input : testCase.input ?? "",
        timeout : kRunSeconds * 1000,
        maxBuffer : 64 << 20,
    });
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    const kept = path.join(root, `${slug(testCase.name)}-${side}`);
    fs.renameSync(folder, kept);
    if (result.error) {
        throw new Error(`${side} run of "${testCase.name}" failed: ${result.error.message}`);
    }
    return {
        status : result.status ?? `signal ${result.signal}`,
        stdout : result.stdout,
        stderr : result.stderr,
        files : contents(kept),
        seconds,
    };
}

function slug(name) { return name.replace(/[^A-Za-z0-9]+/g, "-"); }

// What differs between the two runs, one line each.
function differences(native, node) {
    const found = [];
    if (native.status !== node.status) {
        found.push(`exit status: native ${native.status}, node ${node.status}`);
    }
    for (const stream of ["stdout", "stderr"]) {
        const difference = firstDifference(native[stream], node[stream]);
        if (difference) {
            found.push(`${stream} ${difference}`);
        }
    }
    for (const name of new Set([...native.files.keys(), ...node.files.keys() ])) {
        const a = native.files.get(name);
        const b = node.files.get(name);
        if (!a || !b) {
            found.push(`${name}: only in ${a ? "native" : "node"}'s folder`);
            continue;
        }
        if ((a.mode & 0o7777) !== (b.mode & 0o7777)) {
            found.push(`${name}: mode native ${a.mode.toString(8)}, node ${b.mode.toString(8)}`);
        }
        const difference = firstDifference(a.bytes, b.bytes);
        if (difference) {
            found.push(`${name} ${difference}`);
        }
    }
    return found;
}

// What a case compares: the streams and the files a run wrote or changed.
function compared(before, result) {
    const outputs = [ "status" ];
    for (const stream of ["stdout", "stderr"]) {
        if (result[stream].length > 0) {
            outputs.push(stream);
        }
    }
    for (const [name, file] of result.files) {
        const old = before.get(name);
        if (!name.endsWith("/") && (!old || !old.bytes.equals(file.bytes))) {
            outputs.push(name);
        }
    }
    return outputs;
}

const rows = [];
let failed = 0;
try {
    for (const testCase of cases) {
        const native = run(testCase, "native", [ nativeSim ]);
        const node = run(testCase, "node", [ process.execPath, nodeSim ]);
        // A case may name the differences it expects, each as differences() words it.
        const expected = testCase.differs ?? [];
        const found = differences(native, node);
        const unexpected = found.filter((line) => !expected.includes(line));
        const missing = expected.filter((line) => !found.includes(line));
        const outputs = compared(contents(sources[testCase.source]), native);
        const same = unexpected.length === 0 && missing.length === 0;
        rows.push([
            testCase.name, outputs.join(" "),
            !same                 ? "DIFFERENT"
            : expected.length > 0 ? "expected difference"
                                  : "same",
            native.seconds.toFixed(2), node.seconds.toFixed(2)
        ]);
        if (!same) {
            ++failed;
            console.error(`FAIL ${testCase.name} (${[testCase.args].flat().join(" ")}):`);
            for (const line of unexpected) {
                console.error(`  ${line}`);
            }
            for (const line of missing) {
                console.error(`  expected, not seen: ${line}`);
            }
        }
    }
} finally {
    if (failed === 0) {
        fs.rmSync(root, {recursive : true, force : true});
    } else {
        console.error(`the runs are kept in ${root}`);
    }
}

console.log("| case | outputs compared | result | native s | node s |");
console.log("|---|---|---|---|---|");
for (const row of rows) {
    console.log(`| ${row.join(" | ")} |`);
}
if (failed > 0) {
    console.error(`${failed} of ${cases.length} cases differ`);
    process.exit(1);
}
console.log(`all ${cases.length} cases byte for byte as expected`);
