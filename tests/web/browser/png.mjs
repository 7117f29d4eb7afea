// PNG reading for the browser tests: 8-bit RGB or RGBA, not interlaced (what vortelix-sim --snap
// and canvas.toDataURL write), decoded with node's zlib into RGBA.

import {inflateSync} from "node:zlib";

const kSignature = Buffer.from([ 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a ]);

function paeth(left, up, upLeft) {
    const estimate = left + up - upLeft;
    const toLeft = Math.abs(estimate - left);
    const toUp = Math.abs(estimate - up);
    const toUpLeft = Math.abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) {
        return left;
    }
    return toUp <= toUpLeft ? up : upLeft;
}

// decodePng(bytes) → { width, height, rgba }; throws naming what it cannot read.
export function decodePng(bytes) {
    if (bytes.length < 8 || !bytes.subarray(0, 8).equals(kSignature)) {
        throw new Error("not a PNG file");
    }
    let offset = 8;
    let header = null;
    const data = [];
    while (offset + 8 <= bytes.length) {
        const length = bytes.readUInt32BE(offset);
        const type = bytes.toString("latin1", offset + 4, offset + 8);
        const body = bytes.subarray(offset + 8, offset + 8 + length);
        if (body.length !== length) {
            throw new Error(`PNG chunk ${type} is cut short`);
        }
        if (type === "IHDR") {
            header = {
                width : body.readUInt32BE(0),
                height : body.readUInt32BE(4),
                depth : body[8],
                colour : body[9],
                interlace : body[12],
            };
        } else if (type === "IDAT") {
            data.push(body);
        } else if (type === "IEND") {
            break;
        }
        offset += 12 + length;
    }
    if (!header) {
        throw new Error("PNG without IHDR");
    }
    const channelsOf = {2 : 3, 6 : 4};
    const channels = channelsOf[header.colour];
    if (header.depth !== 8 || !channels || header.interlace !== 0) {
        throw new Error(`PNG of depth ${header.depth}, colour type ${header.colour}, ` +
                        `interlace ${header.interlace}: only 8-bit RGB or RGBA is read`);
    }
    const {width, height} = header;
    const raw = inflateSync(Buffer.concat(data));
    const stride = width * channels;
    if (raw.length < height * (stride + 1)) {
        throw new Error("PNG image data is cut short");
    }
    const rows = Buffer.alloc(height * stride);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const out = y * stride;
        for (let i = 0; i < stride; ++i) {
            const left = i >= channels ? rows[out + i - channels] : 0;
            const up = y > 0 ? rows[out - stride + i] : 0;
            const upLeft = y > 0 && i >= channels ? rows[out - stride + i - channels] : 0;
            let value = line[i];
            if (filter === 1) {
                value += left;
            } else if (filter === 2) {
                value += up;
            } else if (filter === 3) {
                value += (left + up) >> 1;
            } else if (filter === 4) {
                value += paeth(left, up, upLeft);
            } else if (filter !== 0) {
                throw new Error(`PNG row ${y} has filter ${filter}`);
            }
            rows[out + i] = value & 0xff;
        }
    }
    if (channels === 4) {
        return {width, height, rgba : rows};
    }
    const rgba = Buffer.alloc(width * height * 4);
    for (let p = 0; p < width * height; ++p) {
        rgba[p * 4] = rows[p * 3];
        rgba[p * 4 + 1] = rows[p * 3 + 1];
        rgba[p * 4 + 2] = rows[p * 3 + 2];
        rgba[p * 4 + 3] = 255;
    }
    return {width, height, rgba};
}
