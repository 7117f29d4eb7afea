// The sound output: plays the chunks the page posts (the program's mixer output, 8-bit unsigned
// or 16-bit signed, mono or stereo), silence when it has none or is paused, and tells the page
// how many frames it has played. A chunk of an older generation (before a discard) is stale.
'use strict';

const kReportFrames = 1024;

// A chunk's samples as interleaved stereo floats.
function stereoSamples(message) {
  const bytes = message.bytes;
  const channels = message.channels;
  const sixteen = message.bits === 16;
  const source = sixteen ? new Int16Array(bytes.buffer, bytes.byteOffset, bytes.byteLength >> 1) :
                           bytes;
  const scale = sixteen ? 1 / 32768 : 1 / 128;
  const offset = sixteen ? 0 : 128;
  const frames = Math.floor(source.length / channels);
  const samples = new Float32Array(frames * 2);
  for (let frame = 0; frame < frames; ++frame) {
    const left = (source[frame * channels] - offset) * scale;
    samples[frame * 2] = left;
    samples[frame * 2 + 1] =
        channels === 2 ? (source[frame * channels + 1] - offset) * scale : left;
  }
  return samples;
}

class VortelixOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];
    this.offset = 0; // frames of the first chunk already played
    this.queued = 0;
    this.generation = 0;
    this.playedInGeneration = 0;
    this.played = 0;
    this.paused = false;
    this.sinceReport = 0;
    this.port.onmessage = (event) => this.take(event.data);
  }

  take(message) {
    if (message.type === 'discard') {
      this.generation = message.generation;
      this.chunks = [];
      this.offset = 0;
      this.queued = 0;
      this.playedInGeneration = 0;
      this.report();
      return;
    }
    if (message.type === 'pause') {
      this.paused = message.paused;
      this.report();
      return;
    }
    if (message.generation !== this.generation) {
      return;
    }
    const samples = stereoSamples(message);
    if (message.type === 'chunk') {
      this.chunks.push(samples);
      this.queued += samples.length / 2;
    } else if (message.type === 'replace') {
      this.replaceTail(samples);
    }
  }

  // The last frames queued become the last frames of samples (mixed again at a new volume); the
  // ones played meanwhile are gone.
  replaceTail(samples) {
    let left = Math.min(samples.length / 2, this.queued);
    let end = samples.length / 2;
    for (let index = this.chunks.length - 1; index >= 0 && left > 0; --index) {
      const chunk = this.chunks[index];
      const start = index === 0 ? this.offset : 0;
      const count = Math.min(chunk.length / 2 - start, left);
      chunk.set(samples.subarray((end - count) * 2, end * 2), (chunk.length / 2 - count) * 2);
      end -= count;
      left -= count;
    }
  }

  process(inputs, outputs) {
    const output = outputs[0];
    const left = output[0];
    const right = output.length > 1 ? output[1] : null;
    const frames = left.length;
    let at = 0;
    while (!this.paused && at < frames && this.chunks.length > 0) {
      const chunk = this.chunks[0];
      const count = Math.min(frames - at, chunk.length / 2 - this.offset);
      for (let frame = 0; frame < count; ++frame) {
        left[at + frame] = chunk[(this.offset + frame) * 2];
        if (right) {
          right[at + frame] = chunk[(this.offset + frame) * 2 + 1];
        }
      }
      at += count;
      this.offset += count;
      if (this.offset === chunk.length / 2) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    this.queued -= at;
    this.playedInGeneration += at;
    this.played += at;
    left.fill(0, at);
    if (right) {
      right.fill(0, at);
    }
    this.sinceReport += frames;
    if (this.sinceReport >= kReportFrames) {
      this.report();
    }
    return true;
  }

  report() {
    this.sinceReport = 0;
    this.port.postMessage({
      generation: this.generation,
      playedInGeneration: this.playedInGeneration,
      played: this.played,
      queued: this.queued,
      paused: this.paused,
      frame: currentFrame,
    });
  }
}

registerProcessor('vortelix-output', VortelixOutput);
