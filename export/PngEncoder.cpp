#include "PngEncoder.h"

#include "BlockDeflater.h"
#include "CCoreTokens.h"
#include "ImageFile.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <vector>

namespace {
constexpr size_t kChunkData = 64 * 1024;  // deflated bytes per IDAT chunk
constexpr size_t kBlockBytes = 256 * 1024; // filtered rows deflated as one part
// Helper threads of one encoder, at most: the drawing thread and one helper deflate about as fast
// as the drawing thread inflates; with more, the helpers of all workers contend for the run's few
// spare cores and the run is slower (three: 1.20 to 1.25 of the PPM export at -j 8, one: 1.09 to
// 1.16).
constexpr int kMaxHelpers = 1;
constexpr int kCoreWaitMs = 5;             // a helper's wait for a free core before it looks again
constexpr uint8_t kFilterNone = 0;
constexpr uint8_t kFilterUp = 2;

void PutBigEndian(unsigned char* out, uint32_t value) {
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

// The Up filter of one row, in place, against the unfiltered row above; the two never overlap,
// which lets the compiler vectorize the loop.
void FilterUp(unsigned char* __restrict row, const unsigned char* __restrict above, size_t size) {
    for (size_t i = 0; i < size; ++i)
        row[i] = static_cast<unsigned char>(row[i] - above[i]);
}

// A run of rows deflated as one part of the image's stream.
struct Block {
    std::vector<unsigned char> rows;  // each row: its filter type and its samples, as handed in
    std::vector<unsigned char> above; // the unfiltered row above the first (Up filter)
    size_t used = 0;                  // bytes of rows in use
    size_t rowCount = 0;
    size_t rowBytes = 0;
    uint8_t filter = kFilterNone;
    int level = 1;
    bool bLast = false;
    std::vector<unsigned char> out; // the deflated part
    uint32_t adler = 1;             // Adler-32 of the filtered rows
    bool bOk = false;
    bool bDone = false; // filtered and deflated (under the encoder's mutex once queued)

    // Filters the rows in place and deflates them: the work of the block, on any thread.
    void Run(BlockDeflater& deflater) {
        if (filter == kFilterUp && rowCount > 0) {
            // From the bottom up, so that the row above each row is still unfiltered.
            const size_t stride = rowBytes + 1;
            unsigned char* const first = rows.data() + 1;
            for (size_t r = rowCount - 1; r > 0; --r)
                FilterUp(first + r * stride, first + (r - 1) * stride, rowBytes);
            FilterUp(first, above.data(), rowBytes);
        }
        out.clear();
        bOk = deflater.Deflate(rows.data(), used, bLast, level, out);
        // ISA-L's vector Adler-32, a few times zlib's speed (the same sums).
        adler = isal_adler32(1, rows.data(), static_cast<uint64_t>(used));
    }
};
} // namespace

struct PngEncoder::State {
    CCoreTokens* cores = nullptr;
    ImageFile* file = nullptr;
    std::string error;
    bool bFailed = false;
    bool bOpen = false; // an image is begun and not finished
    int level = 1;
    size_t rowBytes = 0;
    uint8_t filter = kFilterNone;
    size_t rowsPerBlock = 1;
    std::vector<unsigned char> above; // the last row of the block sealed last, unfiltered
    uint32_t adler = 1;               // of the blocks written so far
    // One IDAT chunk: length, type, up to kChunkData deflated bytes, CRC.
    std::vector<unsigned char> chunk = std::vector<unsigned char>(8 + kChunkData + 4);
    size_t chunkUsed = 0; // deflated bytes in chunk
    std::vector<unsigned char> profile; // of the next image: its iCCP chunk

    // The blocks in flight, block n in ring[n % ring.size()]; those from nextWrite on are not
    // written yet, and the one being filled (when filling) is block nextBlock.
    std::vector<std::unique_ptr<Block>> ring;
    uint64_t nextBlock = 0;
    uint64_t nextWrite = 0;
    Block* filling = nullptr;
    std::unique_ptr<BlockDeflater> deflater; // the calling thread's

    // The helper threads and the blocks waiting for a thread.
    std::mutex mutex;
    std::condition_variable queued; // a block was queued, or bStop
    std::condition_variable done;   // a block was done
    std::deque<Block*> queue;
    bool bStop = false;
    std::vector<std::thread> helpers;

    ~State() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            bStop = true;
        }
        queued.notify_all();
        for (std::thread& helper : helpers)
            helper.join();
    }

    bool Fail(const char* text) {
        if (error.empty() && file->Status())
            error = text;
        bFailed = true;
        return false;
    }

    // Writes one chunk of type with data (CRC over type and data).
    bool WriteChunk(const char* type, const unsigned char* data, size_t size) {
        unsigned char head[8];
        PutBigEndian(head, static_cast<uint32_t>(size));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(0, head + 4, 4);
        // zlib's crc32 with no data returns 0 (its start value), not crc: an empty chunk's CRC
        // is over its type alone.
        if (size > 0)
            crc = crc32(crc, data, static_cast<uInt>(size));
        unsigned char tail[4];
        PutBigEndian(tail, static_cast<uint32_t>(crc));
        if (!file->Write(head, 8) || (size > 0 && !file->Write(data, size)) || !file->Write(tail, 4))
            return Fail("");
        return true;
    }

    // Writes the deflated bytes gathered so far as one IDAT chunk.
    bool FlushChunk() {
        if (chunkUsed == 0)
            return true;
        unsigned char* data = chunk.data() + 8;
        PutBigEndian(chunk.data(), static_cast<uint32_t>(chunkUsed));
        std::memcpy(chunk.data() + 4, "IDAT", 4);
        // ISA-L's CRC-32 is zlib's (the same polynomial and conditioning), several times faster.
        const uint32_t crc = crc32_gzip_refl(crc32_gzip_refl(0, chunk.data() + 4, 4), data, chunkUsed);
        PutBigEndian(data + chunkUsed, static_cast<uint32_t>(crc));
        const size_t size = 8 + chunkUsed + 4;
        chunkUsed = 0;
        return file->Write(chunk.data(), size) || Fail("");
    }

    // Appends deflated bytes, a full chunk written out as soon as it is full.
    bool Append(const unsigned char* data, size_t size) {
        while (size > 0) {
            const size_t part = std::min(size, kChunkData - chunkUsed);
            std::memcpy(chunk.data() + 8 + chunkUsed, data, part);
            chunkUsed += part;
            data += part;
            size -= part;
            if (chunkUsed == kChunkData && !FlushChunk())
                return false;
        }
        return true;
    }

    // Starts helper threads, up to the cores lent (they take a core for each block).
    void StartHelpers() {
        const int wanted = cores ? std::min(cores->Count(), kMaxHelpers) : 0;
        if (wanted <= 0 || !helpers.empty())
            return;
        // The helpers take no signals: those stay with the threads that expect them.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        try {
            for (int k = 0; k < wanted; ++k)
                helpers.emplace_back([this] { HelperMain(); });
        } catch (const std::system_error&) {
            // No more threads (a limit, a sandbox): the blocks go to those there are.
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }

    void HelperMain() {
        std::unique_ptr<BlockDeflater> own;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            queued.wait(lock, [this] { return bStop || !queue.empty(); });
            if (bStop)
                return;
            lock.unlock();
            const bool bCore = cores->Take(kCoreWaitMs);
            lock.lock();
            if (!bCore)
                continue;
            if (queue.empty() || bStop) {
                cores->Give();
                continue;
            }
            Block* block = queue.front();
            queue.pop_front();
            lock.unlock();
            if (!own)
                own = std::make_unique<BlockDeflater>();
            block->Run(*own);
            cores->Give();
            lock.lock();
            block->bDone = true;
            done.notify_all();
        }
    }

    // Waits until block is done, deflating queued blocks on this thread meanwhile.
    void WaitDone(Block& block) {
        if (helpers.empty())
            return; // run at once when sealed
        std::unique_lock<std::mutex> lock(mutex);
        while (!block.bDone) {
            if (queue.empty()) {
                done.wait(lock);
                continue;
            }
            Block* next = queue.front();
            queue.pop_front();
            lock.unlock();
            next->Run(*deflater);
            lock.lock();
            next->bDone = true;
        }
    }

    // Writes the blocks before block end, in order.
    bool WriteBlocksBefore(uint64_t end) {
        for (; nextWrite < end; ++nextWrite) {
            Block& block = *ring[nextWrite % ring.size()];
            WaitDone(block);
            if (bFailed)
                continue; // drained only
            if (!block.bOk)
                return Fail("deflate failed");
            adler = adler32_combine(adler, block.adler, static_cast<z_off_t>(block.used));
            if (!Append(block.out.data(), block.out.size()))
                return false;
        }
        return !bFailed;
    }

    // Makes block nextBlock the one being filled, once the block that had its place is written.
    bool StartBlock() {
        if (nextBlock >= ring.size() && !WriteBlocksBefore(nextBlock - ring.size() + 1))
            return false;
        std::unique_ptr<Block>& slot = ring[nextBlock % ring.size()];
        if (!slot)
            slot = std::make_unique<Block>();
        Block& block = *slot;
        block.rows.resize(rowsPerBlock * (rowBytes + 1));
        block.used = block.rowCount = 0;
        block.rowBytes = rowBytes;
        block.filter = filter;
        block.level = level;
        block.bLast = false;
        block.bDone = false;
        if (filter == kFilterUp)
            block.above = above;
        filling = &block;
        return true;
    }

    // Ends the block being filled and has it deflated: at once without helpers, else queued.
    void Seal(bool bLast) {
        Block& block = *filling;
        filling = nullptr;
        block.bLast = bLast;
        if (filter == kFilterUp && block.rowCount > 0)
            std::memcpy(above.data(), block.rows.data() + (block.rowCount - 1) * (rowBytes + 1) + 1,
                        rowBytes);
        ++nextBlock;
        if (helpers.empty()) {
            block.Run(*deflater);
            block.bDone = true;
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(&block);
        }
        queued.notify_one();
    }

    // Lets every block in flight end and forgets them.
    void Drain() {
        if (filling) { // never queued
            filling->bDone = true;
            filling = nullptr;
            ++nextBlock;
        }
        for (; nextWrite < nextBlock; ++nextWrite)
            WaitDone(*ring[nextWrite % ring.size()]);
        nextBlock = nextWrite = 0;
    }
};

PngEncoder::PngEncoder(CCoreTokens* cores) : m_state(std::make_unique<State>()) {
    m_state->cores = cores;
}

PngEncoder::~PngEncoder() {
    State& s = *m_state;
    if (!s.ring.empty())
        s.Drain();
}

const std::string& PngEncoder::Error() const {
    return m_state->error;
}

size_t PngEncoder::RowsPerBlock(size_t rowBytes) {
    return std::max<size_t>(1, kBlockBytes / (rowBytes + 1));
}

bool PngEncoder::Begin(ImageFile& file, int width, int height, Pixels pixels, int level) {
    State& s = *m_state;
    s.file = &file;
    if (!s.ring.empty())
        s.Drain(); // an image left unfinished
    s.error.clear();
    s.bFailed = false;
    s.bOpen = false;
    s.chunkUsed = 0;
    s.adler = 1;
    // Bytes a pixel, bit depth, colour type.
    size_t pixelBytes = 0;
    unsigned char depth = 8;
    unsigned char colourType = 2;
    switch (pixels) {
    case Pixels::Rgb8: pixelBytes = 3; break;
    case Pixels::Grey1: depth = 1; colourType = 0; break;
    case Pixels::GreyAlpha8: pixelBytes = 2; colourType = 4; break;
    case Pixels::Rgba8: pixelBytes = 4; colourType = 6; break;
    case Pixels::Grey8: pixelBytes = 1; colourType = 0; break;
    }
    s.level = std::min(std::max(level, 0), 9);
    s.rowBytes = pixelBytes ? static_cast<size_t>(width) * pixelBytes
                            : (static_cast<size_t>(width) + 7) / 8;
    // One filter for every row: trying all five per row costs more than it saves at fast levels.
    s.filter = pixelBytes && s.level > 0 ? kFilterUp : kFilterNone;
    if (s.filter == kFilterUp)
        s.above.assign(s.rowBytes, 0); // the first row's is zero
    s.rowsPerBlock = RowsPerBlock(s.rowBytes);
    if (!s.deflater)
        s.deflater = std::make_unique<BlockDeflater>();
    // Threads only for an image of several blocks; a small image stays on this thread.
    if (static_cast<size_t>(height) > s.rowsPerBlock)
        s.StartHelpers();
    const size_t ringSize = s.helpers.empty() ? 1 : 2 * s.helpers.size() + 2;
    if (s.ring.size() != ringSize)
        s.ring.resize(ringSize);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char header[13];
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header + 4, static_cast<uint32_t>(height));
    header[8] = depth;
    header[9] = colourType;
    header[10] = 0;            // deflate
    header[11] = 0;            // the five row filters
    header[12] = 0;            // not interlaced
    if (!file.Write(kSignature, sizeof kSignature))
        return s.Fail("");
    if (!s.WriteChunk("IHDR", header, sizeof header))
        return false;
    if (!s.profile.empty()) {
        // The profile's name, its compression method (0: zlib), then the compressed profile.
        static const char kName[] = "ICC Profile";
        std::vector<unsigned char> data(kName, kName + sizeof kName);
        data.push_back(0);
        uLongf packed = compressBound(static_cast<uLong>(s.profile.size()));
        const size_t at = data.size();
        data.resize(at + packed);
        const int result = compress2(data.data() + at, &packed, s.profile.data(),
                                     static_cast<uLong>(s.profile.size()), 9);
        s.profile.clear();
        if (result != Z_OK)
            return s.Fail("cannot compress the ICC profile");
        data.resize(at + packed);
        if (!s.WriteChunk("iCCP", data.data(), data.size()))
            return false;
    }
    // The zlib header: deflate with a 32 KiB window, and the level's class as zlib writes it.
    const unsigned char flags = s.level <= 1 ? 0x01 : s.level <= 5 ? 0x5E : s.level == 6 ? 0x9C : 0xDA;
    const unsigned char zlibHeader[2] = {0x78, flags};
    s.Append(zlibHeader, 2);
    s.bOpen = true;
    return true;
}

void PngEncoder::SetProfile(std::vector<unsigned char> profile) {
    m_state->profile = std::move(profile);
}

bool PngEncoder::WriteRow(const unsigned char* row) {
    State& s = *m_state;
    if (s.bFailed || !s.bOpen)
        return false;
    if (s.filling && s.filling->rowCount == s.rowsPerBlock)
        s.Seal(false);
    if (!s.filling && !s.StartBlock())
        return false;
    Block& block = *s.filling;
    unsigned char* out = block.rows.data() + block.used;
    out[0] = s.filter;
    std::memcpy(out + 1, row, s.rowBytes);
    block.used += s.rowBytes + 1;
    ++block.rowCount;
    return true;
}

bool PngEncoder::Finish() {
    State& s = *m_state;
    if (s.bFailed || !s.bOpen)
        return false;
    s.bOpen = false;
    if (!s.filling && !s.StartBlock()) // no rows: an empty last part ends the stream
        return false;
    s.Seal(true);
    if (!s.WriteBlocksBefore(s.nextBlock))
        return false;
    s.nextBlock = s.nextWrite = 0;
    unsigned char check[4];
    PutBigEndian(check, s.adler);
    return s.Append(check, 4) && s.FlushChunk() && s.WriteChunk("IEND", nullptr, 0);
}
