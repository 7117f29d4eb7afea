// node's vortelix-sim.js puts its outputs in place as the native one does: each file's bytes
// flushed to the disk, then renamed over the old one, then its folder flushed. strace(1) shows
// the calls of both runs, which must come in the same order.
import {spawnSync} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import {kSkipStatus, webBuild} from "../web_build.mjs";

const web = webBuild("vortelix-sim.js", "vortelix-sim.wasm", "../release/vortelix-sim",
                     "../release/disk/VORTELIX.GFX");
const release = path.resolve(web, "../release");
const kCalls = "fsync,fdatasync,rename,renameat,renameat2";
// No config: the answers on stdin write VORTELIX.CFG, then a snap, the trace and the WAV.
const kArgs = [ "--frames", "40", "--snap", "10:s.png", "--trace", "t.txt", "--wav", "w.wav" ];
const kAnswers = "\r\r\r\r\r\r";

const root = fs.mkdtempSync(path.join(os.tmpdir(), "vortelix-fsync-"));

// The flushes and renames of one run in a fresh copy of the demo disk at root/run, in order, with
// what differs between any two runs (process ids, descriptors, the temporaries' random letters)
// left out.
function calls(command) {
    const folder = path.join(root, "run");
    fs.rmSync(folder, {recursive : true, force : true});
    fs.cpSync(path.join(release, "disk"), folder, {recursive : true});
    const log = path.join(root, "strace.txt");
    const result = spawnSync(
        "strace", [ "-f", "-qq", "-e", `trace=${kCalls}`, "-o", log, ...command, ...kArgs ],
        {cwd : folder, input : kAnswers, encoding : "utf8"});
    if (result.error?.code === "ENOENT") {
        skip("strace is not installed (scripts/deps --test installs it)");
    }
    if (result.status !== 0) {
        if (/ptrace/i.test(result.stderr)) {
            skip(`strace cannot trace here: ${result.stderr.trim()}`);
        }
        throw new Error(`${command.join(" ")} ended with ${result.status}: ${result.stderr}`);
    }
    return fs.readFileSync(log, "utf8")
        .split("\n")
        .filter((line) => line.length > 0 && !/resumed>|exited with/.test(line))
        .map((line) => line.replace(/^\d+\s+/, "")
                           .replace(/^(f(?:data)?sync)\(\d+\)/, "$1(FD)")
                           .replace(/vortelix-[A-Za-z0-9]{6}/g, "vortelix-XXXXXX")
                           .replace(/\s+=\s+/, " = "));
}

function skip(reason) {
    console.error(`skipped: ${reason}`);
    fs.rmSync(root, {recursive : true, force : true});
    process.exit(kSkipStatus);
}

let status = 0;
try {
    const native = calls([ path.join(release, "vortelix-sim") ]);
    const node = calls([ process.execPath, path.join(web, "vortelix-sim.js") ]);
    const renames = native.filter((line) => line.startsWith("rename")).length;
    if (renames < 4) {
        console.error(
            `the native run renamed ${renames} files, not the 4 outputs:\n${native.join("\n")}`);
        status = 1;
    }
    for (let i = 0; i < Math.max(native.length, node.length); ++i) {
        if (native[i] !== node[i]) {
            console.error(`call ${i + 1} differs: native "${native[i] ?? "(none)"}", node "${
                node[i] ?? "(none)"}"`);
            console.error(`native:\n  ${native.join("\n  ")}\nnode:\n  ${node.join("\n  ")}`);
            status = 1;
            break;
        }
    }
    if (status === 0) {
        console.log(`the same ${native.length} flushes and renames:\n  ${native.join("\n  ")}`);
    }
} finally {
    fs.rmSync(root, {recursive : true, force : true});
}
process.exit(status);
