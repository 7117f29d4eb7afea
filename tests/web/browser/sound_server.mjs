// A PulseAudio server of the test's own with one null sink, so that what Chromium plays can be
// recorded from the sink's monitor with parec and nobody else's sound is touched.

import {execFileSync, spawn} from "node:child_process";
import {mkdirSync, mkdtempSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function hasTool(tool) {
    try {
        execFileSync("sh", [ "-c", `command -v ${tool}` ], {stdio : "ignore"});
        return true;
    } catch {
        return false;
    }
}

// Resolves to { env, record(ms), close() }: env points a client (Chromium) at the server;
// record gives the sink's output over ms milliseconds as 16-bit stereo samples at 44,100 Hz.
export async function startPrivateSoundServer() {
    for (const tool of ["pulseaudio", "pactl", "parec"]) {
        if (!hasTool(tool)) {
            throw new Error(`${tool} is missing (apt-get install pulseaudio pulseaudio-utils)`);
        }
    }
    const work = mkdtempSync(join(tmpdir(), "vortelix-pulse-"));
    const runtime = join(work, "runtime");
    mkdirSync(runtime, {mode : 0o700});
    const env = {
        XDG_RUNTIME_DIR : runtime,
        PULSE_SERVER : `unix:${runtime}/pulse/native`,
    };
    const fullEnv = {...process.env, HOME : work, ...env};
    const server = spawn("pulseaudio",
                         [
                             "-n",
                             "--daemonize=no",
                             "--exit-idle-time=-1",
                             "-L",
                             "module-native-protocol-unix",
                             "-L",
                             "module-null-sink sink_name=out",
                         ],
                         {env : fullEnv, stdio : "ignore"});
    let up = false;
    for (let i = 0; i < 100 && !up; ++i) {
        try {
            execFileSync("pactl", [ "info" ], {env : fullEnv, stdio : "ignore"});
            up = true;
        } catch {
            await sleep(50);
        }
    }
    const close = () => {
        server.kill();
        rmSync(work, {recursive : true, force : true});
    };
    if (!up) {
        close();
        throw new Error("the private pulseaudio did not answer");
    }
    execFileSync("pactl", [ "set-default-sink", "out" ], {env : fullEnv});
    const record = async (ms) => {
        const recorder = spawn("parec",
                               [
                                   "-d",
                                   "out.monitor",
                                   "--raw",
                                   "--format=s16le",
                                   "--rate=44100",
                                   "--channels=2",
                                   "--latency-msec=20",
                               ],
                               {env : fullEnv, stdio : [ "ignore", "pipe", "ignore" ]});
        const chunks = [];
        recorder.stdout.on("data", (chunk) => chunks.push(chunk));
        await sleep(ms);
        const ended = new Promise((done) => recorder.once("exit", done));
        recorder.kill();
        await ended;
        const bytes = new Uint8Array(Buffer.concat(chunks));
        return new Int16Array(bytes.buffer, 0, Math.floor(bytes.length / 2));
    };
    return {env, record, close};
}

// The root-mean-square level and the peak of 16-bit samples, each as a fraction of full scale.
export function level(samples) {
    let sum = 0;
    let peak = 0;
    for (const sample of samples) {
        const value = sample / 32768;
        sum += value * value;
        peak = Math.max(peak, Math.abs(value));
    }
    return {rms : samples.length ? Math.sqrt(sum / samples.length) : 0, peak};
}
