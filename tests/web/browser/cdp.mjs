// The one driver of Chromium for the browser tests and the benchmark: Debian's chromium over the
// DevTools protocol on a pipe (fds 3 and 4, JSON messages ended by a NUL byte), the site served
// from node's own http server on loopback, and a page handle with the few actions the tests need.

import {execFileSync, spawn} from "node:child_process";
import {existsSync, mkdtempSync, readFileSync, rmSync, statSync} from "node:fs";
import {createServer} from "node:http";
import {tmpdir} from "node:os";
import {extname, join, normalize, resolve, sep} from "node:path";

import {webBuild} from "../web_build.mjs";

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

export {webBuildDir} from "../web_build.mjs";

// The built site's folder; without it the test is skipped (or fails where every web test must
// run), as every web test is.
export function requireSite() { return join(webBuild("site/index.html"), "site"); }

const kMimeTypes = {
    ".html" : "text/html; charset=utf-8",
    ".js" : "text/javascript; charset=utf-8",
    ".mjs" : "text/javascript; charset=utf-8",
    ".wasm" : "application/wasm",
    ".css" : "text/css; charset=utf-8",
    ".json" : "application/json",
    ".png" : "image/png",
    ".ico" : "image/x-icon",
    ".svg" : "image/svg+xml",
    ".wav" : "audio/wav",
    ".txt" : "text/plain; charset=utf-8",
};

// serveFolder(root): a static server of root on 127.0.0.1 at an ephemeral port. Resolves to
// { url, requests, close() }; requests lists every answered GET as { path, status, bytes }.
export function serveFolder(root) {
    const base = resolve(root);
    const requests = [];
    const server = createServer((request, response) => {
        let path;
        try {
            path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
        } catch {
            path = null;
        }
        const file = path === null ? null : resolve(base, "." + normalize("/" + path));
        const inside = file !== null && (file === base || file.startsWith(base + sep));
        let body = null;
        let status = 404;
        if (request.method !== "GET" && request.method !== "HEAD") {
            status = 405;
        } else if (inside) {
            const target =
                existsSync(file) && statSync(file).isDirectory() ? join(file, "index.html") : file;
            if (existsSync(target) && statSync(target).isFile()) {
                body = readFileSync(target);
                status = 200;
                response.setHeader("Content-Type",
                                   kMimeTypes[extname(target)] ?? "application/octet-stream");
            }
        }
        response.setHeader("Cache-Control", "no-store");
        response.statusCode = status;
        requests.push({path, status, bytes : body?.length ?? 0});
        response.end(request.method === "HEAD" ? undefined : body ?? `${status}\n`);
    });
    return new Promise((resolveServe, reject) => {
        server.once("error", reject);
        server.listen(0, "127.0.0.1", () => {
            const {port} = server.address();
            resolveServe({
                url : `http://127.0.0.1:${port}`,
                requests,
                close : () => new Promise((done) => {
                    server.closeAllConnections();
                    server.close(() => done());
                }),
            });
        });
    });
}

// Every process whose process group is pgid, from /proc.
export function processGroupPids(pgid) {
    const pids = [];
    for (const entry of execFileSync("ps", [ "-e", "-o", "pid=,pgid=" ]).toString().split("\n")) {
        const [pid, group] = entry.trim().split(/\s+/).map(Number);
        if (group === pgid) {
            pids.push(pid);
        }
    }
    return pids;
}

// The CPU time in clock ticks (utime + stime) of one process, 0 once it has gone.
export function processCpuTicks(pid) {
    try {
        const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
        const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
        return Number(fields[11]) + Number(fields[12]);
    } catch {
        return 0;
    }
}

function chromiumPath() {
    if (process.env.VORTELIX_CHROMIUM) {
        return process.env.VORTELIX_CHROMIUM;
    }
    for (const folder of (process.env.PATH ?? "").split(":")) {
        const candidate = join(folder, "chromium");
        if (folder && existsSync(candidate)) {
            return candidate;
        }
    }
    throw new Error("chromium is not on PATH (apt-get install chromium, or set VORTELIX_CHROMIUM)");
}

// The browsers still running, ended if the test process leaves without closing them.
const running = new Set();
process.on("exit", () => {
    for (const browser of running) {
        browser.killGroup();
    }
});

// launch({ autoplay, userDataDir, env }): a headless Chromium of its own. autoplay lets sound
// start without a gesture; userDataDir reuses a profile (a reload test), else a fresh one is
// made and removed at close. env adds to the browser's environment (PULSE_SERVER).
export async function launch({autoplay = false, userDataDir = null, env = {}} = {}) {
    const profile = userDataDir ?? mkdtempSync(join(tmpdir(), "vortelix-chromium-"));
    const args = [
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--remote-debugging-pipe",
        `--user-data-dir=${profile}`,
        "--window-size=1280,1024",
    ];
    if (process.getuid?.() === 0) {
        args.push("--no-sandbox");
    }
    if (autoplay) {
        args.push("--autoplay-policy=no-user-gesture-required");
    }
    args.push("about:blank");
    const child = spawn(chromiumPath(), args, {
        stdio : [ "ignore", "ignore", "pipe", "pipe", "pipe" ],
        detached : true,
        env : {...process.env, ...env},
    });
    const browser = new Browser(child, profile, userDataDir === null);
    running.add(browser);
    await browser.ready();
    return browser;
}

class Browser {
    constructor(child, profile, ownsProfile) {
        this.child = child;
        this.pid = child.pid;
        this.profile = profile;
        this.ownsProfile = ownsProfile;
        this.nextId = 1;
        this.pending = new Map();
        this.listeners = new Set();
        this.stderr = "";
        this.exited = new Promise((done) => child.once("exit", (code, signal) => {
            this.exitStatus = {code, signal};
            for (const {reject} of this.pending.values()) {
                reject(new Error(`chromium exited (${code ?? signal}): ${this.stderrTail()}`));
            }
            this.pending.clear();
            done();
        }));
        child.stderr.on("data", (chunk) => { this.stderr = (this.stderr + chunk).slice(-20000); });
        this.writer = child.stdio[3];
        this.writer.on("error", () => {});
        let buffered = Buffer.alloc(0);
        child.stdio[4].on("data", (chunk) => {
            buffered = Buffer.concat([ buffered, chunk ]);
            let end;
            while ((end = buffered.indexOf(0)) >= 0) {
                const message = JSON.parse(buffered.subarray(0, end).toString("utf8"));
                buffered = buffered.subarray(end + 1);
                this.dispatch(message);
            }
        });
    }

    stderrTail() { return this.stderr.split("\n").slice(-5).join("\n"); }

    async ready() {
        const {product} = await this.send("Browser.getVersion");
        this.product = product;
    }

    dispatch(message) {
        if (message.id !== undefined) {
            const waiter = this.pending.get(message.id);
            this.pending.delete(message.id);
            if (!waiter) {
                return;
            }
            if (message.error) {
                waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
            } else {
                waiter.resolve(message.result);
            }
            return;
        }
        for (const listener of this.listeners) {
            listener(message);
        }
    }

    // send(method, params, sessionId): one command; resolves to its result.
    send(method, params = {}, sessionId = undefined) {
        if (this.exitStatus) {
            return Promise.reject(new Error(`chromium has exited: ${this.stderrTail()}`));
        }
        const id = this.nextId++;
        const message = {id, method, params};
        if (sessionId) {
            message.sessionId = sessionId;
        }
        return new Promise((resolveSend, reject) => {
            this.pending.set(id, {resolve : resolveSend, reject, method});
            this.writer.write(JSON.stringify(message) + "\0");
        });
    }

    // newPage({ background }): a new tab, attached flat, with its console and exceptions
    // collected. A background tab opens without being brought to the front.
    async newPage({background = false} = {}) {
        const {targetId} =
            await this.send("Target.createTarget", {url : "about:blank", background});
        const {sessionId} = await this.send("Target.attachToTarget", {targetId, flatten : true});
        const page = new Page(this, targetId, sessionId);
        await page.start();
        return page;
    }

    // Every process of the browser: it runs in a process group of its own.
    pids() { return this.exitStatus ? [] : processGroupPids(this.pid); }

    killGroup() {
        try {
            process.kill(-this.pid, "SIGKILL");
        } catch {
            // already gone
        }
    }

    // Browser.close, and the whole process group killed if it has not ended within timeoutMs;
    // the profile is removed unless the caller gave it.
    async close({timeoutMs = 5000} = {}) {
        if (!this.exitStatus) {
            this.send("Browser.close").catch(() => {});
            const timer = setTimeout(() => this.killGroup(), timeoutMs);
            await this.exited;
            clearTimeout(timer);
        }
        // Helpers left behind by a browser that crashed go with its group, and are waited for.
        this.killGroup();
        for (let i = 0; i < 100 && processGroupPids(this.pid).length > 0; ++i) {
            await sleep(20);
        }
        running.delete(this);
        if (this.ownsProfile) {
            rmSync(this.profile, {recursive : true, force : true});
        }
    }
}

// DOM key codes to the key name and Windows virtual key Chromium expects beside them.
function keyDescription(code) {
    const named = {
        Escape : [ "Escape", 27 ],
        Enter : [ "Enter", 13 ],
        Backspace : [ "Backspace", 8 ],
        Tab : [ "Tab", 9 ],
        Space : [ " ", 32 ],
        ArrowUp : [ "ArrowUp", 38 ],
        ArrowDown : [ "ArrowDown", 40 ],
        ArrowLeft : [ "ArrowLeft", 37 ],
        ArrowRight : [ "ArrowRight", 39 ],
        PageUp : [ "PageUp", 33 ],
        PageDown : [ "PageDown", 34 ],
        Home : [ "Home", 36 ],
        End : [ "End", 35 ],
        NumpadAdd : [ "+", 107 ],
        NumpadSubtract : [ "-", 109 ],
        NumpadEnter : [ "Enter", 13 ],
    };
    if (named[code]) {
        const [key, vk] = named[code];
        return {
            key,
            vk,
            text : key.length === 1 ? key : undefined,
            numpad : code.startsWith("Numpad")
        };
    }
    let match;
    if ((match = /^F([1-9]|1[0-2])$/.exec(code))) {
        return {key : code, vk : 111 + Number(match[1])};
    }
    if ((match = /^Key([A-Z])$/.exec(code))) {
        const key = match[1].toLowerCase();
        return {key, vk : match[1].charCodeAt(0), text : key};
    }
    if ((match = /^Digit([0-9])$/.exec(code))) {
        return {key : match[1], vk : 48 + Number(match[1]), text : match[1]};
    }
    if ((match = /^Numpad([0-9])$/.exec(code))) {
        return {key : match[1], vk : 96 + Number(match[1]), text : match[1], numpad : true};
    }
    throw new Error(`no key description for code ${code}`);
}

class Page {
    constructor(browser, targetId, sessionId) {
        this.browser = browser;
        this.targetId = targetId;
        this.sessionId = sessionId;
        this.errors = [];
        this.console = [];
        this.eventWaiters = new Set();
        this.listener = (message) => {
            if (message.sessionId === this.sessionId) {
                this.onEvent(message.method, message.params);
            }
        };
        browser.listeners.add(this.listener);
    }

    send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

    async start() {
        await Promise.all(
            [ this.send("Page.enable"), this.send("Runtime.enable"), this.send("Log.enable") ]);
    }

    onEvent(method, params) {
        if (method === "Runtime.consoleAPICalled") {
            const text = params.args.map((arg) => arg.value ?? arg.description ?? "").join(" ");
            this.console.push({type : params.type, text});
            if (params.type === "error" || params.type === "assert") {
                this.errors.push(`console.${params.type}: ${text}`);
            }
        } else if (method === "Runtime.exceptionThrown") {
            const details = params.exceptionDetails;
            this.errors.push(`exception: ${details.exception?.description ?? details.text}`);
        } else if (method === "Log.entryAdded" && params.entry.level === "error") {
            this.errors.push(`log: ${params.entry.text} ${params.entry.url ?? ""}`.trim());
        }
        for (const waiter of this.eventWaiters) {
            if (waiter.method === method) {
                this.eventWaiters.delete(waiter);
                waiter.resolve(params);
            }
        }
    }

    waitForEvent(method, timeoutMs = 10000) {
        return new Promise((resolveWait, reject) => {
            const timer = setTimeout(() => {
                if (this.eventWaiters.delete(waiter)) {
                    reject(new Error(`no ${method} within ${timeoutMs} ms`));
                }
            }, timeoutMs);
            const waiter = {
                method,
                resolve : (params) => {
                    clearTimeout(timer);
                    resolveWait(params);
                },
            };
            this.eventWaiters.add(waiter);
        });
    }

    // Runs source in every document the page loads from now on, before the page's own scripts.
    addInitScript(source) { return this.send("Page.addScriptToEvaluateOnNewDocument", {source}); }

    // Navigates and resolves once the page's load event has fired.
    async navigate(url, timeoutMs = 20000) {
        const loaded = this.waitForEvent("Page.loadEventFired", timeoutMs);
        const {errorText} = await this.send("Page.navigate", {url});
        if (errorText) {
            throw new Error(`navigating to ${url}: ${errorText}`);
        }
        await loaded;
    }

    async reload(timeoutMs = 20000) {
        const loaded = this.waitForEvent("Page.loadEventFired", timeoutMs);
        await this.send("Page.reload", {ignoreCache : true});
        await loaded;
    }

    // The value of a page expression (promises awaited); a thrown exception rejects.
    async evaluate(expression) {
        const {result, exceptionDetails} = await this.send("Runtime.evaluate", {
            expression,
            returnByValue : true,
            awaitPromise : true,
            userGesture : false,
        });
        if (exceptionDetails) {
            throw new Error(`evaluating ${expression}: ` +
                            `${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
        }
        return result.value;
    }

    // Polls a page expression until it is truthy; resolves to its value, rejects naming what
    // was waited for.
    async waitFor(expression, {timeoutMs = 20000, intervalMs = 50, what = expression} = {}) {
        const deadline = Date.now() + timeoutMs;
        for (;;) {
            const value = await this.evaluate(expression);
            if (value) {
                return value;
            }
            if (Date.now() > deadline) {
                throw new Error(`waited ${timeoutMs} ms for ${what}`);
            }
            await sleep(intervalMs);
        }
    }

    async keyEvent(type, code) {
        const {key, vk, text, numpad} = keyDescription(code);
        await this.send("Input.dispatchKeyEvent", {
            type : type === "down" ? (text ? "keyDown" : "rawKeyDown") : "keyUp",
            code,
            key,
            windowsVirtualKeyCode : vk,
            nativeVirtualKeyCode : vk,
            text : type === "down" ? text : undefined,
            isKeypad : numpad === true,
        });
    }

    keyDown(code) { return this.keyEvent("down", code); }

    keyUp(code) { return this.keyEvent("up", code); }

    // A key held for holdMs: long enough for the program to see it down in one of its frames.
    async press(code, holdMs = 80) {
        await this.keyDown(code);
        await sleep(holdMs);
        await this.keyUp(code);
    }

    // The page coordinates of a pixel of the canvas's own 640x480 picture, through its box.
    async canvasPoint(x, y, selector = "canvas") {
        const box = await this.evaluate(`(() => {
            const canvas = document.querySelector(${JSON.stringify(selector)});
            const r = canvas.getBoundingClientRect();
            return { left: r.left, top: r.top, width: r.width, height: r.height,
                     pixelsX: canvas.width, pixelsY: canvas.height };
        })()`);
        return {
            x : box.left + ((x + 0.5) * box.width) / box.pixelsX,
            y : box.top + ((y + 0.5) * box.height) / box.pixelsY,
        };
    }

    // A left click at a canvas pixel.
    async click(x, y, selector = "canvas") {
        const point = await this.canvasPoint(x, y, selector);
        const common = {...point, button : "left", clickCount : 1};
        await this.send("Input.dispatchMouseEvent", {type : "mouseMoved", ...point});
        await this.send("Input.dispatchMouseEvent", {type : "mousePressed", ...common});
        await sleep(50);
        await this.send("Input.dispatchMouseEvent", {type : "mouseReleased", ...common});
    }

    // A one-finger tap at a canvas pixel, as a touch screen sends it.
    async tap(x, y, selector = "canvas") {
        await this.send("Emulation.setTouchEmulationEnabled", {enabled : true, maxTouchPoints : 1});
        const point = await this.canvasPoint(x, y, selector);
        await this.send("Input.dispatchTouchEvent",
                        {type : "touchStart", touchPoints : [ {...point, id : 1} ]});
        await sleep(50);
        await this.send("Input.dispatchTouchEvent", {type : "touchEnd", touchPoints : []});
    }

    // The canvas's own pixels as { width, height, rgba }, from toDataURL decoded here.
    async canvasPixels(selector = "canvas") {
        const url = await this.evaluate(
            `document.querySelector(${JSON.stringify(selector)}).toDataURL("image/png")`);
        const {decodePng} = await import("./png.mjs");
        return decodePng(Buffer.from(url.slice(url.indexOf(",") + 1), "base64"));
    }

    // A PNG of the whole page as the browser shows it.
    async screenshot() {
        const {data} = await this.send("Page.captureScreenshot", {format : "png"});
        return Buffer.from(data, "base64");
    }

    // Makes the page hidden (document.hidden, no animation frames) or shown again. Headless
    // Chromium has no window to cover, but its tab hides when it loses the front.
    async setHidden(hidden) {
        if (hidden) {
            this.cover = await this.browser.newPage();
            await this.browser.send("Target.activateTarget", {targetId : this.cover.targetId});
        } else {
            await this.browser.send("Target.activateTarget", {targetId : this.targetId});
            if (this.cover) {
                await this.cover.close();
                this.cover = null;
            }
        }
    }

    async close() {
        this.browser.listeners.delete(this.listener);
        await this.browser.send("Target.closeTarget", {targetId : this.targetId}).catch(() => {});
    }
}
