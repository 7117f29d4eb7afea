// The page around the program: the canvas, the keys and taps, the sound, the disk and the
// configuration kept in the browser. The program (vortelix.js, a factory per run) asks for what
// it needs through Module.page; this script answers, and starts, ends and restarts runs.
'use strict';

(() => {
  const kScreenWidth = 640;
  const kScreenRowBytes = kScreenWidth * 4;
  const kConfigKey = 'vortelix.cfg'; // VORTELIX.CFG's bytes, in hex
  const kConfigBytes = 14;
  const kConfigName = 'VORTELIX.CFG';
  const kDiskRoot = '/disks';
  const kWorklet = 'vortelix-worklet.js';
  // The program's event kinds (host/web/page.h).
  const kKeyDown = 1;
  const kKeyUp = 2;
  const kPointer = 3;
  const kPauseKey = 4;
  const kSongStep = 5;
  // Keys the program uses, which the browser would otherwise act on too.
  const kProgramKeys = new Set([
    'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12', 'NumpadAdd',
    'NumpadSubtract', 'PageUp', 'PageDown', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
    'Escape', 'Enter', 'NumpadEnter', 'Backspace', 'Space', 'Tab', 'Pause',
  ]);
  const kModifiers = new Set([
    'ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight', 'MetaLeft',
    'MetaRight', 'CapsLock', 'NumLock', 'ScrollLock',
  ]);

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const notice = document.getElementById('notice');
  const noticeText = document.getElementById('notice-text');
  const again = document.getElementById('again');
  const message = document.getElementById('message');
  const folderInput = document.getElementById('folder');
  context.fillStyle = '#000';
  context.fillRect(0, 0, canvas.width, canvas.height);

  let wasmBinary = null;
  let factory = null; // an instance not yet run, whose exports also place the canvas
  let factoryMade = null; // the promise of the one being made
  let disk = null;    // {name, files: Map of name to bytes}
  let run = null;     // the run going on: {module, closing, lines, then}
  let state = 'loading'; // loading, waiting (for the first gesture), running, holding, ended
  let paused = false;
  const heldByPage = new Set(); // keys whose release the program is not sent
  const down = new Set();       // keys the program was sent a press of and no release yet

  function say(text, offerAgain) {
    noticeText.textContent = text;
    again.hidden = !offerAgain;
    notice.hidden = text === '' && !offerAgain;
  }

  function showMessage(text) {
    message.textContent = text;
  }

  // ---- The canvas's place: the largest whole factor that fits, in device pixels.
  function layOut() {
    if (!factory) {
      return;
    }
    const ratio = window.devicePixelRatio || 1;
    const width = Math.floor(stage.clientWidth * ratio);
    const height = Math.floor(stage.clientHeight * ratio);
    const fit = (field) => factory._vortelixFit(width, height, field);
    canvas.style.left = `${fit(0) / ratio}px`;
    canvas.style.top = `${fit(1) / ratio}px`;
    canvas.style.width = `${fit(2) / ratio}px`;
    canvas.style.height = `${fit(3) / ratio}px`;
  }
  window.addEventListener('resize', layOut);
  document.addEventListener('fullscreenchange', layOut);

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen?.();
      return;
    }
    stage.requestFullscreen?.().then(() => {
      // Where the browser allows it, Esc and the function keys reach the program in full screen
      // too (holding Esc leaves it).
      navigator.keyboard?.lock?.([...kProgramKeys]).catch(() => {});
    }).catch(() => {});
  }

  // ---- The sound: one AudioContext at the program's rate, an AudioWorklet fed by chunks.
  const audio = {
    context: null,
    node: null,
    ready: null,
    failed: false,
    pending: [], // messages posted before the worklet was there
    channels: 2,
    bits: 16,
    generation: 0,
    posted: 0, // frames posted in this generation
    report: {generation: 0, playedInGeneration: 0, played: 0, queued: 0, paused: false, frame: 0},

    send(messageToWorklet, transfer) {
      if (this.node) {
        this.node.port.postMessage(messageToWorklet, transfer || []);
      } else {
        this.pending.push(messageToWorklet);
      }
    },

    open(rateHz, channels, bits) {
      if (!this.context || this.context.sampleRate !== rateHz || this.failed) {
        this.closeContext();
        try {
          this.context = new AudioContext({sampleRate: rateHz, latencyHint: 'interactive'});
        } catch (error) {
          console.warn(`no sound at ${rateHz} Hz: ${error}`);
          return false;
        }
        const opened = this.context;
        this.ready = opened.audioWorklet.addModule(kWorklet).then(() => {
          if (this.context !== opened) {
            return;
          }
          this.node = new AudioWorkletNode(opened, 'vortelix-output',
                                           {numberOfInputs: 0, outputChannelCount: [2]});
          this.node.port.onmessage = (event) => { this.report = event.data; };
          this.node.connect(opened.destination);
          for (const waiting of this.pending) {
            this.node.port.postMessage(waiting);
          }
          this.pending = [];
        }).catch((error) => {
          console.warn(`the sound worklet did not start: ${error}`);
          this.failed = true;
        });
      }
      this.channels = channels;
      this.bits = bits;
      this.discard();
      this.pause(false);
      this.context.resume().catch(() => {});
      return true;
    },

    closeContext() {
      if (this.context) {
        this.context.close().catch(() => {});
      }
      this.context = null;
      this.node = null;
      this.pending = [];
      this.failed = false;
      this.report = {generation: 0, playedInGeneration: 0, played: 0, queued: 0, frame: 0};
      this.generation = 0;
      this.posted = 0;
    },

    // The kit let the output go: what it holds goes, and it plays silence until opened again.
    close() {
      this.discard();
    },

    frameBytes() {
      return this.channels * (this.bits / 8);
    },

    post(bytes) {
      this.posted += bytes.length / this.frameBytes();
      this.send({type: 'chunk', generation: this.generation, channels: this.channels,
                 bits: this.bits, bytes}, [bytes.buffer]);
    },

    replace(bytes) {
      this.send({type: 'replace', generation: this.generation, channels: this.channels,
                 bits: this.bits, bytes}, [bytes.buffer]);
    },

    discard() {
      ++this.generation;
      this.posted = 0;
      this.send({type: 'discard', generation: this.generation});
    },

    pause(isPaused) {
      this.send({type: 'pause', paused: isPaused});
    },

    // The frames the worklet played since its last report, by the context's clock.
    sinceReport() {
      const report = this.report;
      if (!this.context || report.paused || this.context.state !== 'running') {
        return 0;
      }
      const now = this.context.currentTime * this.context.sampleRate;
      return Math.min(report.queued, Math.max(0, now - report.frame));
    },

    queuedFrames() {
      const report = this.report;
      const played = report.generation === this.generation ?
          report.playedInGeneration + this.sinceReport() : 0;
      return Math.max(0, Math.round(this.posted - played));
    },

    outputLatencyFrames() {
      if (!this.context) {
        return 0;
      }
      const seconds = (this.context.outputLatency || 0) + (this.context.baseLatency || 0);
      return Math.round(seconds * this.context.sampleRate);
    },

    playedFrames() {
      if (!this.node || this.context.state !== 'running') {
        return -1;
      }
      return this.report.played + this.sinceReport();
    },
  };

  // ---- What the program asks of the page (host/web/page.cpp).
  function pageFor(current) {
    return {
      nextEvent: () => current.events.shift(),
      hidden: () => document.visibilityState === 'hidden',
      closeRequested: () => current.closing,
      present(heap, pixels, firstRow, rowCount) {
        const bytes = new Uint8ClampedArray(heap.buffer, pixels + firstRow * kScreenRowBytes,
                                            rowCount * kScreenRowBytes);
        context.putImageData(new ImageData(bytes, kScreenWidth, rowCount), 0, firstRow);
      },
      songChanged(title) {
        if (!('mediaSession' in navigator)) {
          return;
        }
        navigator.mediaSession.metadata = title === '' ? null :
            new MediaMetadata({title, artist: 'Kaldora', album: 'Vortelix'});
      },
      configMayHaveChanged: () => keepConfig(current),
      ticked: () => { ++current.ticks; },
      audio,
    };
  }

  // ---- The configuration: VORTELIX.CFG's bytes, kept between visits.
  function storedConfig() {
    const hex = localStorage.getItem(kConfigKey);
    if (hex === null || !/^[0-9a-f]*$/.test(hex) || hex.length !== kConfigBytes * 2) {
      return null;
    }
    const bytes = new Uint8Array(kConfigBytes);
    for (let index = 0; index < kConfigBytes; ++index) {
      bytes[index] = parseInt(hex.substr(index * 2, 2), 16);
    }
    return bytes;
  }

  // The file as the program left it, whatever mode it gave it; null when there is none.
  function readConfig(current) {
    const FS = current.module.FS;
    const name = FS.readdir(current.folder).find((entry) => entry.toUpperCase() === kConfigName);
    if (!name) {
      return null;
    }
    const ignored = FS.ignorePermissions;
    FS.ignorePermissions = true;
    try {
      return FS.readFile(`${current.folder}/${name}`);
    } finally {
      FS.ignorePermissions = ignored;
    }
  }

  function keepConfig(current) {
    if (current.configForgotten) {
      return; // the run ends so that the dialog asks again
    }
    let bytes = null;
    try {
      bytes = readConfig(current);
    } catch (error) {
      console.warn(`the configuration file could not be read: ${error}`);
      return;
    }
    if (bytes === null || bytes.length !== kConfigBytes) {
      return;
    }
    localStorage.setItem(kConfigKey,
                         Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join(''));
  }

  // ---- Runs.
  // Each instance answers for its own run alone: the one made ahead for the next run is idle.
  async function newFactory() {
    let instance = null;
    const ours = () => run !== null && run.module === instance;
    instance = await createVortelix({
      wasmBinary,
      print: (line) => console.log(line),
      printErr: (line) => {
        console.warn(line);
        if (ours()) {
          run.lines.push(line);
        }
      },
      onExit: (status) => {
        if (ours()) {
          ended(status);
        }
      },
      // A fault the program cannot catch in wasm (a division by zero has no trap here).
      onAbort: (what) => {
        if (ours()) {
          run.lines.push(`The program stopped: ${what}`);
          ended(1);
        }
      },
    });
    factory = instance;
    layOut();
  }

  async function start() {
    if (!disk) {
      return;
    }
    state = 'running';
    say('', false);
    showMessage('');
    paused = false;
    const module = factory;
    factory = null;
    const name = disk.name.replace(/[^A-Za-z0-9._ -]/g, '_') || 'disk';
    const folder = `${kDiskRoot}/${name}`;
    const current =
        {module, folder, closing: false, configForgotten: false, lines: [], events: [], then: null,
         ticks: 0};
    module.page = pageFor(current);
    run = current;
    module.FS.mkdir(kDiskRoot);
    module.FS.mkdir(folder);
    const config = storedConfig();
    for (const [file, bytes] of disk.files) {
      // The kept configuration takes the place of the disk's own, whatever its case.
      if (config && file.toUpperCase() === kConfigName) {
        continue;
      }
      module.FS.writeFile(`${folder}/${file}`, bytes);
    }
    if (config) {
      module.FS.writeFile(`${folder}/${kConfigName}`, config);
    }
    factoryMade = newFactory(); // the next run's, and the canvas's place meanwhile
    canvas.focus();
    module.callMain([folder]);
  }

  function ended(status) {
    const current = run;
    if (!current) {
      return;
    }
    keepConfig(current);
    run = null;
    audio.close();
    if ('mediaSession' in navigator) {
      navigator.mediaSession.metadata = null;
    }
    if (current.then) {
      current.then();
      return;
    }
    if (status === 0) {
      state = 'holding'; // the exit page stays until a key or a click
      return;
    }
    state = 'ended';
    say(current.lines.join('\n') || `The program stopped (status ${status}).`, true);
  }

  function finishHold() {
    state = 'ended';
    say('The disk has ended.', true);
  }

  // Ends the run going on the program's own way, then does next.
  function restart(next) {
    if (run) {
      run.closing = true;
      run.then = next;
    } else {
      next();
    }
  }

  // Does next once the instance made ahead is there.
  function whenFactory(next) {
    factoryMade.then(next);
  }

  function playDisk(newDisk) {
    restart(() => {
      disk = newDisk;
      whenFactory(start);
    });
  }

  // ---- Keys, taps and the media session.
  function queue(event) {
    if (run && state === 'running') {
      run.events.push(event);
    }
  }

  function gesture() {
    if (audio.context && audio.context.state === 'suspended') {
      audio.context.resume().catch(() => {}); // a browser that held the sound back till now
    }
    if (state === 'waiting') {
      whenFactory(start);
      return true;
    }
    if (state === 'holding') {
      finishHold();
      return true;
    }
    return false;
  }

  document.addEventListener('keydown', (event) => {
    if (event.target instanceof HTMLInputElement) {
      return;
    }
    if (event.code === 'Enter' && event.altKey) {
      event.preventDefault();
      heldByPage.add(event.code);
      if (!event.repeat) {
        toggleFullscreen();
      }
      return;
    }
    if (state !== 'running') {
      if (!kModifiers.has(event.code) && !event.repeat && !event.ctrlKey && !event.metaKey &&
          gesture()) {
        event.preventDefault();
        heldByPage.add(event.code);
      }
      return;
    }
    if (kProgramKeys.has(event.code) && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
    }
    if (event.code === 'Pause' && !event.repeat) {
      paused = !paused;
    }
    heldByPage.delete(event.code);
    down.add(event.code);
    const character = event.key.length === 1 ? event.key.charCodeAt(0) : 0;
    queue({kind: kKeyDown, code: event.code, character, repeat: event.repeat});
  });

  document.addEventListener('keyup', (event) => {
    if (heldByPage.delete(event.code)) {
      event.preventDefault();
      return;
    }
    down.delete(event.code);
    queue({kind: kKeyUp, code: event.code});
  });

  // A key let go while the page had no focus sends no release: the program gets it at once.
  window.addEventListener('blur', () => {
    for (const code of down) {
      queue({kind: kKeyUp, code});
    }
    down.clear();
  });

  stage.addEventListener('pointerdown', (event) => {
    if (gesture()) {
      return;
    }
    const box = stage.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    queue({
      kind: kPointer,
      x: Math.floor((event.clientX - box.left) * ratio),
      y: Math.floor((event.clientY - box.top) * ratio),
      width: Math.floor(stage.clientWidth * ratio),
      height: Math.floor(stage.clientHeight * ratio),
    });
  });
  stage.addEventListener('dblclick', toggleFullscreen);

  for (const button of document.querySelectorAll('[data-key]')) {
    button.addEventListener('click', (event) => {
      event.preventDefault();
      button.blur();
      if (!gesture()) {
        queue({kind: kKeyDown, code: button.dataset.key, character: 0, repeat: false});
        queue({kind: kKeyUp, code: button.dataset.key});
      }
    });
  }

  if ('mediaSession' in navigator) {
    const pauseKey = (wanted) => () => {
      if (paused !== wanted) {
        paused = wanted;
        queue({kind: kPauseKey});
      }
      navigator.mediaSession.playbackState = paused ? 'paused' : 'playing';
    };
    navigator.mediaSession.setActionHandler('play', pauseKey(false));
    navigator.mediaSession.setActionHandler('pause', pauseKey(true));
    navigator.mediaSession.setActionHandler('nexttrack', () => queue({kind: kSongStep, step: 1}));
    navigator.mediaSession.setActionHandler('previoustrack',
                                            () => queue({kind: kSongStep, step: -1}));
  }

  again.addEventListener('click', (event) => {
    event.preventDefault();
    event.stopPropagation();
    playDisk(disk);
  });

  document.getElementById('setup').addEventListener('click', (event) => {
    event.preventDefault();
    event.target.blur();
    localStorage.removeItem(kConfigKey);
    if (run) {
      run.configForgotten = true;
    }
    if (state !== 'loading') {
      playDisk(disk);
    }
  });

  // ---- Disks: the one served beside the page, or a folder the user gives.
  async function fetchDisk(url) {
    const base = new URL(url.endsWith('/') ? url : `${url}/`, location.href);
    const names = [];
    for (let index = 0;; ++index) {
      const pointer = factory._vortelixDiskFile(index);
      if (pointer === 0) {
        break;
      }
      names.push(factory.UTF8ToString(pointer));
    }
    // All at once, so the first start waits for the slowest alone; a failure is told for the
    // first file in the program's order.
    const fetched = await Promise.allSettled(names.map(async (file) => {
      const response = await fetch(new URL(file, base));
      if (!response.ok) {
        throw new Error(`${url}${url.endsWith('/') ? '' : '/'}${file}: ${response.status} ` +
                        `${response.statusText}`);
      }
      return new Uint8Array(await response.arrayBuffer());
    }));
    const failed = fetched.find((result) => result.status === 'rejected');
    if (failed) {
      throw failed.reason;
    }
    const bytes = fetched.map((result) => result.value);
    const name = base.pathname.split('/').filter((part) => part !== '').pop() || 'disk';
    return {name: decodeURIComponent(name), files: new Map(names.map((file, i) => [file, bytes[i]]))};
  }

  async function readDirectoryHandle(handle) {
    const files = new Map();
    for await (const entry of handle.values()) {
      if (entry.kind === 'file') {
        const file = await entry.getFile();
        files.set(entry.name, new Uint8Array(await file.arrayBuffer()));
      }
    }
    return {name: handle.name, files};
  }

  async function readFileList(list) {
    const files = new Map();
    let name = 'disk';
    for (const file of list) {
      // The folder's own files, not those of folders inside it; a browser that gives no paths
      // gives the folder's files alone.
      const parts = (file.webkitRelativePath || file.name).split('/');
      if (parts.length <= 2) {
        name = parts.length === 2 ? parts[0] : name;
        files.set(parts[parts.length - 1], new Uint8Array(await file.arrayBuffer()));
      }
    }
    return {name, files};
  }

  function readEntries(reader) {
    return new Promise((resolve, reject) => reader.readEntries(resolve, reject));
  }

  async function readDroppedFolder(entry) {
    const files = new Map();
    const reader = entry.createReader();
    for (let batch = await readEntries(reader); batch.length > 0;
         batch = await readEntries(reader)) {
      for (const child of batch) {
        if (child.isFile) {
          const file = await new Promise((resolve, reject) => child.file(resolve, reject));
          files.set(child.name, new Uint8Array(await file.arrayBuffer()));
        }
      }
    }
    return {name: entry.name, files};
  }

  function opened(promise) {
    promise.then(playDisk).catch((error) => {
      if (error && error.name === 'AbortError') {
        return; // the user closed the picker
      }
      showMessage(`The folder could not be read: ${error.message || error}`);
    });
  }

  document.getElementById('open').addEventListener('click', (event) => {
    event.preventDefault();
    event.target.blur();
    if (window.showDirectoryPicker) {
      opened(window.showDirectoryPicker().then(readDirectoryHandle));
    } else {
      folderInput.click();
    }
  });
  folderInput.addEventListener('change', () => {
    const list = [...folderInput.files]; // taken before the input is emptied for the next pick
    folderInput.value = '';
    if (list.length > 0) {
      opened(readFileList(list));
    }
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    const item = [...event.dataTransfer.items].find((entry) => entry.kind === 'file');
    const entry = item?.webkitGetAsEntry?.();
    if (entry && entry.isDirectory) {
      opened(readDroppedFolder(entry));
    } else {
      showMessage('Drop a folder (the disk), not a file.');
    }
  });

  // ---- Start-up: the program and the disk are loaded, then the first gesture starts them, so
  // the sound may start and nothing runs unheard.
  async function load() {
    say('Loading…', false);
    const response = await fetch('vortelix.wasm');
    if (!response.ok) {
      throw new Error(`vortelix.wasm: ${response.status} ${response.statusText}`);
    }
    wasmBinary = new Uint8Array(await response.arrayBuffer());
    factoryMade = newFactory();
    await factoryMade;
    const wanted = new URLSearchParams(location.search).get('disk');
    disk = await fetchDisk(wanted || 'disk/');
    state = 'waiting';
    say('Click or press a key to start.', false);
  }

  // What a test or a measurement reads of the page.
  window.vortelixPage = {
    state: () => state,
    ticks: () => (run ? run.ticks : 0),
    audioState: () => (audio.context ? audio.context.state : 'none'),
    audioRate: () => (audio.context ? audio.context.sampleRate : 0),
    playedFrames: () => audio.playedFrames(),
    // Plays a disk given as an object of file names and their bytes, as Open a disk does.
    play: (name, files) => playDisk({name, files: new Map(Object.entries(files))}),
  };

  load().catch((error) => {
    state = 'ended';
    say(`The disk could not be loaded: ${error.message || error}`, false);
  });
})();
