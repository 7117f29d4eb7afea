// What a native program gets from its process and emscripten's C library does not take from
// node's: each is set before main runs.
Module["preRun"] = [
    function() {
        // The environment: emscripten's own (USER=web_user, HOME=/home/web_user, ...) otherwise,
        // where no variable of the real one is seen.
        var defaults = [ "USER", "LOGNAME", "PATH", "PWD", "HOME", "LANG", "_" ];
        for (var i = 0; i < defaults.length; ++i) {
            ENV[defaults[i]] = undefined;
        }
        Object.assign(ENV, process.env);
    },
];
Module["onRuntimeInitialized"] = function() {
    // NODERAWFS marks standard input, output and error as terminals whatever they are, so
    // isatty() and stdio's line buffering would take a file or a pipe for one.
    var tty = require("tty");
    for (var fd = 0; fd < 3; ++fd) {
        FS.streams[fd].tty = tty.isatty(fd);
    }
    // The umask: the C library's starts at 0777, so every new file would have no permissions.
    var status = require("fs").readFileSync("/proc/self/status", "utf8");
    var umask = /^Umask:\s*([0-7]+)$/m.exec(status);
    Module["_umask"](umask ? parseInt(umask[1], 8) : 0o022);
};
// fsync: emscripten's does nothing for a file of the machine's (NODERAWFS), whose bytes the output
// rule puts in place only once they are on the disk. Bound here, before the wasm imports are.
var emscriptenFdSync = _fd_sync;
_fd_sync = function(fd) {
    var stream = FS.streams[fd];
    if (!stream || stream.stream_ops || stream.nfd === undefined) {
        return emscriptenFdSync(fd);
    }
    try {
        require("fs").fsyncSync(stream.nfd);
        return 0;
    } catch (e) {
        return (e.code && ERRNO_CODES[e.code]) || ERRNO_CODES.EIO;
    }
};
