#include "base/audiofiles/midifile/midifile.h"

#include "base/core/streams/fstream.h"
#include "base/os/system/codepage.h"

#include <cstring>
#include <memory>
#include <new>

namespace Korvane {

namespace {

constexpr uint32 kHeaderId = 0x4D546864; // "MThd"
constexpr uint32 kTrackId = 0x4D54726B;  // "MTrk"

// A variable-length quantity of at most four bytes; false when the stream ends first or a fifth byte
// would be needed. count receives the bytes read.
bool readVariableLength(FStream& stream, uint32& value, int64& count) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        uint8 byte = 0;
        if (!stream.readUChar8(byte)) return false;
        ++count;
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

// Bytes of the stream from its position to its end, or -1 when it cannot tell.
int64 bytesLeft(FStream& stream) {
    int64 here = stream.tell();
    if (here < 0) return -1;
    int64 end = stream.seek(0, FStreamer::kSeekEnd);
    if (stream.seek(here, FStreamer::kSeekSet) != here || end < here) return -1;
    return end - here;
}

} // namespace

// --- MidiFileReader

MidiFileReader::MidiFileReader(FStream* stream) : stream(stream), startPosition(stream ? stream->tell() : 0) {}

MidiFileReader::~MidiFileReader() = default;

bool MidiFileReader::readFile() {
    if (!stream) return false;
    stream->byteOrder = FStreamer::kBigEndian;
    if (stream->seek(startPosition, FStreamer::kSeekSet) != startPosition) return false;

    uint32 id = 0;
    uint32 length = 0;
    uint16 divisionWord = 0;
    if (!stream->readInt32u(id) || !stream->readInt32u(length)) return false;
    chunkId = static_cast<int32>(id);
    if (id != kHeaderId || length < 6) return false;
    if (!stream->readInt16(format) || !stream->readInt16(trackCount) || !stream->readInt16u(divisionWord)) return false;
    if ((divisionWord & 0x8000) != 0) {
        timing = 1;
        division = static_cast<int16>(divisionWord & 0xFF);
        smpteRate = static_cast<int16>(static_cast<int8>(divisionWord >> 8));
    } else {
        timing = 0;
        division = static_cast<int16>(divisionWord);
        smpteRate = 0;
    }
    if (length > 6) {
        int64 behind = stream->tell() + (length - 6);
        if (stream->seek(behind, FStreamer::kSeekSet) != behind) return false;
    }
    if (!onHeader()) return false;

    for (int32 i = 0; i < trackCount; ++i) {
        if (!stream->readInt32u(id) || !stream->readInt32u(length)) break; // nothing more to read
        chunkId = static_cast<int32>(id);
        int64 chunkStart = stream->tell();
        if (id == kTrackId) readTrack(i, length);
        // The next chunk header follows this chunk's data, however much of it the track's events took.
        int64 next = chunkStart + length;
        if (stream->seek(next, FStreamer::kSeekSet) != next) break;
    }
    onEnd();
    return true;
}

void MidiFileReader::readTrack(int32 index, int64 length) {
    if (format == 1) {
        statusNibbles = 0;
        markerSeen = 0;
    }
    // The track's events must lie within both its length and the stream.
    int64 left = bytesLeft(*stream);
    int64 n = left < 0 ? 0 : (length < left ? length : left);

    int32 time = 0;
    uint8 running = 0;
    int32 runningDataBytes = 0;
    int32 key = index;
    void* handle = nullptr;
    bool named = false;
    bool tempoOrSignatureSeen = false;
    std::unique_ptr<char16[]> trackName;

    auto track = [&]() {
        if (!handle) handle = getTrack(key);
        return handle;
    };
    // Reads count bytes of the track into a new zero-terminated block; false when they are not there.
    auto readBlock = [&](uint32 count, std::unique_ptr<uint8[]>& block) {
        if (count > n) return false;
        block.reset(new (std::nothrow) uint8[count + 1]);
        if (!block) return false;
        if (count > 0 && stream->readRaw(block.get(), count) != count) return false;
        block[count] = 0;
        n -= count;
        return true;
    };

    while (n >= 1) {
        uint32 delta = 0;
        int64 used = 0;
        uint8 byte = 0;
        if (!readVariableLength(*stream, delta, used)) break;
        if (!stream->readUChar8(byte)) break;
        n -= used + 1;
        if (byte != 0xFF) statusNibbles |= byte >> 4;
        time = static_cast<int32>(static_cast<uint32>(time) + delta);

        switch (byte >> 4) {
        case 0x8:
        case 0x9:
        case 0xA:
        case 0xB:
        case 0xE:
        case 0xC:
        case 0xD: {
            int32 dataBytes = (byte >> 4) == 0xC || (byte >> 4) == 0xD ? 1 : 2;
            uint8 data[2] = {0, 0};
            if (n < dataBytes || stream->readRaw(data, dataBytes) != dataBytes) {
                n = 0;
                break;
            }
            n -= dataBytes;
            onChannelEvent(track(), time, byte, data[0], data[1]);
            running = byte;
            runningDataBytes = dataBytes;
            break;
        }
        case 0x0:
        case 0x1:
        case 0x2:
        case 0x3:
        case 0x4:
        case 0x5:
        case 0x6:
        case 0x7: {
            if (running == 0) break;
            key = running & 0x0F;
            uint8 data2 = 0;
            if (runningDataBytes == 2) {
                if (n < 1 || !stream->readUChar8(data2)) {
                    n = 0;
                    break;
                }
                n -= 1;
            }
            onChannelEvent(track(), time, running, byte, data2);
            break;
        }
        default: // 0xF
            if (byte == 0xF0 || byte == 0xF7) {
                uint32 count = 0;
                int64 lengthBytes = 0;
                if (!readVariableLength(*stream, count, lengthBytes)) {
                    n = 0;
                    break;
                }
                n -= lengthBytes;
                // 0xF0 and the bytes read, the last of them made 0xF7.
                if (count > n) {
                    n = 0;
                    break;
                }
                std::unique_ptr<uint8[]> block(new (std::nothrow) uint8[count + 1]);
                if (!block || (count > 0 && stream->readRaw(block.get() + 1, count) != count)) {
                    n = 0;
                    break;
                }
                n -= count;
                block[0] = 0xF0;
                if (count > 0) block[count] = 0xF7;
                onSysex(track(), time, block.get(), static_cast<int32>(count + 1));
            } else if (byte == 0xFF) {
                uint8 type = 0;
                uint32 count = 0;
                int64 lengthBytes = 0;
                if (n < 1 || !stream->readUChar8(type)) {
                    n = 0;
                    break;
                }
                n -= 1;
                if (!readVariableLength(*stream, count, lengthBytes)) {
                    n = 0;
                    break;
                }
                n -= lengthBytes;
                std::unique_ptr<uint8[]> block;
                if (!readBlock(count, block)) {
                    n = 0;
                    break;
                }
                const uint8* bytes = count > 0 ? block.get() : nullptr;
                int32 size = static_cast<int32>(count);
                switch (type) {
                case 0x03:
                    if (!named) {
                        named = true;
                        int32 units = Os::multiByteToWide(Os::kCodePageAnsi, false,
                                                          reinterpret_cast<char*>(block.get()), -1, nullptr, 0);
                        trackName.reset(new (std::nothrow) char16[units > 0 ? units : 1]);
                        if (trackName) {
                            trackName[0] = 0;
                            if (units > 0)
                                Os::multiByteToWide(Os::kCodePageAnsi, false, reinterpret_cast<char*>(block.get()), -1,
                                                    trackName.get(), units);
                            if (format == 0) {
                                int32 i = 0;
                                for (; i < 254 && trackName[i] != 0; ++i)
                                    sequenceName[i] = trackName[i];
                                for (; i < 255; ++i)
                                    sequenceName[i] = 0;
                            }
                        }
                    }
                    break;
                case 0x06:
                    markerSeen = 1;
                    if (!onMarker(time, type, size, bytes)) onMetaEvent(track(), time, type, size, bytes);
                    break;
                case 0x2F:
                    if (!handle && !tempoOrSignatureSeen) track();
                    if (handle) {
                        if (named && trackName) setTrackName(handle, trackName.get());
                        endTrack(handle, time);
                        handle = nullptr;
                        time = 0;
                    }
                    break;
                case 0x51:
                    tempoOrSignatureSeen = true;
                    if (count >= 3) {
                        uint32 micros = (uint32(block[0]) << 16) | (uint32(block[1]) << 8) | block[2];
                        onTempo(time, static_cast<float>(micros / 1000000.0));
                    }
                    break;
                case 0x58:
                    tempoOrSignatureSeen = true;
                    if (count >= 2 && block[1] <= 30) onTimeSignature(time, block[0], int32(1) << block[1]);
                    break;
                default:
                    onMetaEvent(track(), time, type, size, bytes);
                    break;
                }
            }
            // 0xF1 to 0xFE other than 0xF7: ignored.
            break;
        }
    }
    if (handle) endTrack(handle, -1);
}

// --- MidiFileWriter

MidiFileWriter::MidiFileWriter(FStream* stream) : stream(stream), startPosition(stream ? stream->tell() : 0) {
    trackCount = -1;
}

MidiFileWriter::~MidiFileWriter() = default;

bool MidiFileWriter::writeBytes(const void* bytes, int64 length) {
    return length == 0 || stream->writeRaw(bytes, length) == length;
}

bool MidiFileWriter::writeVariableLength(uint32 value) {
    if (value > kMaxVariableLength) return false;
    uint8 bytes[4];
    int count = 0;
    bytes[3] = value & 0x7F;
    count = 1;
    while ((value >>= 7) != 0) {
        bytes[3 - count] = static_cast<uint8>((value & 0x7F) | 0x80);
        ++count;
    }
    return writeBytes(bytes + 4 - count, count);
}

bool MidiFileWriter::writeHeader(const MidiFileHeader& header) {
    if (!stream || trackCount >= 0) return true;
    static_cast<MidiFileHeader&>(*this) = header;
    stream->byteOrder = FStreamer::kBigEndian;
    uint16 divisionWord = timing == 1 ? static_cast<uint16>((smpteRate << 8) | (division & 0xFF) | 0x8000)
                                      : static_cast<uint16>(division);
    bool ok = stream->writeInt32u(kHeaderId) && stream->writeInt32u(6) && stream->writeInt16(format) &&
              stream->writeInt16(trackCount) && stream->writeInt16u(divisionWord);
    trackCount = 0;
    return ok;
}

bool MidiFileWriter::beginTrack(const char16* name) {
    if (!stream || isTrackOpen() || trackCount < 0) return false;
    if (!stream->writeInt32u(kTrackId) || !stream->writeInt32u(0)) return false;
    int64 position = stream->tell();
    if (position < 0 || position > 0x7FFFFFFF) return false;
    trackDataStart = static_cast<int32>(position);
    lastTime = trackStartTime;
    runningStatus = 0;
    if (name && name[0] != 0) {
        int32 size = Os::wideToMultiByte(Os::kCodePageAnsi, name, -1, nullptr, 0);
        if (size > 1) {
            std::unique_ptr<char[]> text(new (std::nothrow) char[size]);
            if (text && Os::wideToMultiByte(Os::kCodePageAnsi, name, -1, text.get(), size) == size) {
                if (!writeMetaEvent(0x03, 0, reinterpret_cast<const uint8*>(text.get()), size - 1)) return false;
            }
        }
    }
    return true;
}

bool MidiFileWriter::writeDeltaTo(int32 time, bool& skip) {
    skip = time < lastTime || time > endTime;
    if (skip) return true;
    uint32 delta = static_cast<uint32>(static_cast<int64>(time) - lastTime);
    if (!writeVariableLength(delta)) return false;
    lastTime = time;
    return true;
}

bool MidiFileWriter::writeChannelEvent(int32 time, uint8 status, uint8 data1, uint8 data2) {
    if (!stream || !isTrackOpen() || status < 0x80 || status > 0xEF) return false;
    bool skip = false;
    if (!writeDeltaTo(time, skip)) return false;
    if (skip) return true;
    if (status != runningStatus) {
        if (!stream->writeUChar8(status)) return false;
        runningStatus = status;
    }
    if (!stream->writeUChar8(data1)) return false;
    if (status >= 0xC0 && status <= 0xDF) return true;
    return stream->writeUChar8(data2);
}

bool MidiFileWriter::writeTempo(int32 time, float microsecondsPerQuarter) {
    if (!stream || !isTrackOpen()) return false;
    bool skip = false;
    if (!writeDeltaTo(time, skip)) return false;
    if (skip) return true;
    runningStatus = 0;
    double micros = microsecondsPerQuarter;
    uint32 value = micros <= 0 ? 0 : micros >= 0xFFFFFF ? 0xFFFFFF : static_cast<uint32>(micros);
    const uint8 bytes[6] = {0xFF, 0x51, 0x03, uint8(value >> 16), uint8(value >> 8), uint8(value)};
    return writeBytes(bytes, 6);
}

bool MidiFileWriter::writeTimeSignature(int32 time, int32 numerator, int32 denominator) {
    if (!stream || !isTrackOpen()) return false;
    bool skip = false;
    if (!writeDeltaTo(time, skip)) return false;
    if (skip) return true;
    runningStatus = 0;
    uint8 power = 0;
    while (power < 31 && (int64(1) << (power + 1)) <= denominator)
        ++power;
    const uint8 bytes[7] = {0xFF, 0x58, 0x04, uint8(numerator), power, 24, 8};
    return writeBytes(bytes, 7);
}

bool MidiFileWriter::writeMetaEvent(uint8 type, int32 delta, const uint8* bytes, int32 length) {
    if (!stream || !isTrackOpen() || delta < 0 || length < 0 || (length > 0 && !bytes)) return false;
    if (static_cast<uint32>(delta) > kMaxVariableLength || static_cast<uint32>(length) > kMaxVariableLength)
        return false;
    if (!writeVariableLength(static_cast<uint32>(delta))) return false;
    const uint8 head[2] = {0xFF, type};
    if (!writeBytes(head, 2) || !writeVariableLength(static_cast<uint32>(length)) || !writeBytes(bytes, length))
        return false;
    int64 time = static_cast<int64>(lastTime) + delta;
    lastTime = static_cast<int32>(time > 0x7FFFFFFF ? 0x7FFFFFFF : time);
    runningStatus = 0;
    return true;
}

bool MidiFileWriter::endTrack() {
    if (!stream || !isTrackOpen()) return false;
    const uint8 end[4] = {0x00, 0xFF, 0x2F, 0x00};
    if (!writeBytes(end, 4)) return false;
    int64 endPosition = stream->tell();
    if (endPosition < trackDataStart) return false;
    if (stream->seek(trackDataStart - 4, FStreamer::kSeekSet) != trackDataStart - 4) return false;
    bool ok = stream->writeInt32u(static_cast<uint32>(endPosition - trackDataStart));
    if (stream->seek(endPosition, FStreamer::kSeekSet) != endPosition) ok = false;
    trackDataStart = -1;
    lastTime = -1;
    runningStatus = 0;
    ++trackCount;
    return ok;
}

bool MidiFileWriter::finish() {
    if (!stream || trackCount < 0 || isTrackOpen()) return false;
    int64 endPosition = stream->tell();
    if (stream->seek(startPosition + 10, FStreamer::kSeekSet) != startPosition + 10) return false;
    bool ok = stream->writeInt16(trackCount);
    if (endPosition >= 0 && stream->seek(endPosition, FStreamer::kSeekSet) != endPosition) ok = false;
    return ok;
}

} // namespace Korvane
