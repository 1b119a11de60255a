// The ISA-L-decoded Flate stream against the engine's own Flate stream over the same data: valid,
// truncated, corrupt, concatenated and empty streams, with and without PNG and TIFF predictors.
// Each row says whether the bytes must be the engine's, or the stream must report a failure (the
// device then reads the engine's stream), or either (corruption the inflate may not notice).
#include <CZlibFlateStream.h>

#include <CInflateWitness.h>

#include "FixtureData.h"

#include <Object.h>
#include <Array.h>
#include <Dict.h>
#include <Stream.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Same wants Failed() false and equal bytes, Fails wants Failed() true whatever bytes came out,
// and SameOrFails rejects just one outcome: different bytes with no failure reported.
enum Expect { Same, Fails, SameOrFails };

// One integer entry of the /DecodeParms dictionary.
struct Param {
    const char* key;
    int value;
};

// Chooses the zlib header's first byte (method and window), keeping the level bits and setting
// the preset-dictionary bit as asked, with correct check bits.
std::string WithHeader(std::string data, int cmf, bool bDictionary = false) {
    int flg = (static_cast<unsigned char>(data[1]) & 0xC0) | (bDictionary ? 0x20 : 0);
    // The two header bytes, read as a big-endian number, must be a multiple of 31. For 0x78 with
    // level bits 0x80 and the dictionary bit, flg is 0xA0: 30880 % 31 is 4, so 27 is added and flg
    // becomes 0xBB. The outer % 31 turns 31 into 0 when the number already fits. At most 30 is
    // added, which stays within the low five bits and leaves the others alone.
    flg += (31 - (cmf * 256 + flg) % 31) % 31;
    data[0] = static_cast<char>(cmf);
    data[1] = static_cast<char>(flg);
    return data;
}

// Two digits for each byte, then the '>' that ends ASCIIHex data. The loop variable is unsigned,
// so bytes from 0x80 up do not give a negative index.
std::string HexEncode(const std::string& data) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : data) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

// The engine's filter chain over data: /FlateDecode with params, or after /ASCIIHexDecode with
// the parameters in an array. Owns the memory stream's bytes.
struct Chain {
    // data is declared before top: it is filled before the stream is built over its bytes and
    // destroyed after that stream. The dictionary must be complete before dictObj is moved into
    // the MemStream, as addFilters reads the filters from there.
    Chain(const std::string& bytes, const std::vector<Param>& params, bool bHexFirst)
        : data(bHexFirst ? HexEncode(bytes) : bytes) {
        auto* dict = new Dict(static_cast<XRef*>(nullptr));
        Object dictObj(dict);
        auto* paramsDict = new Dict(static_cast<XRef*>(nullptr));
        for (const Param& p : params)
            paramsDict->add(p.key, Object(p.value));
        Object paramsObj(paramsDict);
        // The null entry fills the place of ASCIIHexDecode, so that the parameters line up with
        // FlateDecode, the second filter.
        if (bHexFirst) {
            auto* filters = new Array(nullptr);
            filters->add(Object(objName, "ASCIIHexDecode"));
            filters->add(Object(objName, "FlateDecode"));
            auto* paramsArray = new Array(nullptr);
            paramsArray->add(Object(objNull));
            paramsArray->add(std::move(paramsObj));
            dict->add("Filter", Object(filters));
            dict->add("DecodeParms", Object(paramsArray));
        } else {
            dict->add("Filter", Object(objName, "FlateDecode"));
            dict->add("DecodeParms", std::move(paramsObj));
        }
        auto* base = new MemStream(data.data(), 0, static_cast<Goffset>(data.size()),
                                   std::move(dictObj));
        // addFilters returns the outermost filter, here the Flate stream in both forms. The memory
        // stream is reached through it from now on.
        top.reset(base->addFilters(base->getDict()));
    }
    std::string data;
    std::unique_ptr<Stream> top;
};

// Resets first, so each call reads from the beginning, and stops at the first read that gives
// nothing. A failure looks like an end here; the caller has to ask Failed().
std::string ReadAll(Stream& str) {
    std::string out;
    std::vector<unsigned char> buffer(100000);
    str.reset();
    int got;
    while ((got = str.doGetChars(static_cast<int>(buffer.size()), buffer.data())) > 0)
        out.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(got));
    str.close();
    return out;
}

// Reads with single bytes, look-ahead and bulk reads of several sizes in turn.
std::string ReadMixed(Stream& str) {
    std::string out;
    std::vector<unsigned char> buffer(70000);
    // Every third step reads one byte, the others sizes[step % 5]: steps 1, 2, 4 and 5 ask for 7,
    // 300, 4096 and 1 bytes. As 3 and 5 share no factor, each size has its turn within 15 steps.
    // The largest must not exceed the buffer.
    const int sizes[] = {1, 7, 300, 70000, 4096};
    str.reset();
    for (int step = 0;; ++step) {
        if (step % 3 == 0) {
            const int look = str.lookChar();
            const int c = str.getChar();
            // Compared before the test for EOF, so the two must also agree on where the stream
            // ends.
            if (c != look)
                ADD_FAILURE() << "lookChar and getChar disagree";
            if (c == EOF)
                break;
            out += static_cast<char>(c);
        } else {
            const int got = str.doGetChars(sizes[step % 5], buffer.data());
            if (got <= 0)
                break;
            out.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(got));
        }
    }
    str.close();
    return out;
}

TEST(CZlibFlateStreamTest, GivesTheEnginesBytesOrFails) {
    const std::string noise = PseudoRandomBytes(200 * 1024, 3);
    std::string smooth;
    // The first 5000 bytes are runs of 300 equal values; after that a seven-byte pattern grows
    // steeper every 5000 bytes. For i = 5001 the value is 16 + 3 * 1 = 19. The result compresses
    // well, and its 300 KiB take several reads even with ReadAll's buffer.
    for (int i = 0; i < 300 * 1024; ++i)
        smooth += static_cast<char>((i / 300 + i % 7 * (i / 5000)) & 0xFF);
    const std::string valid = DeflateBytes(smooth);
    // 151 bytes are one PNG row for the parameters below: a type byte and 50 columns of 3 colours.
    // That makes 300 whole rows. The TIFF cases divide the same 45300 bytes differently and end
    // inside a row: 99 columns of 3 colours take 297 bytes, which leaves a part of row 153.
    const std::string image = DeflateBytes(noise.substr(0, 151 * 300));
    std::string flipped = valid;
    // XOR with a value other than zero is certain to change the byte.
    flipped[valid.size() / 2] = static_cast<char>(flipped[valid.size() / 2] ^ 0x5A);
    std::string badSum = valid;
    // The last byte belongs to the four-byte Adler-32 sum, so the compressed data itself stays
    // intact.
    badSum.back() = static_cast<char>(badSum.back() ^ 1);
    // A final block of the reserved type 3 right after the header.
    const std::string reserved = valid.substr(0, 2) + "\x07\x00\x00\x00"s;
    const std::vector<Param> png = {{"Predictor", 15}, {"Colors", 3}, {"Columns", 50}};

    struct Case {
        const char* reason;
        std::string data;
        std::vector<Param> params;
        Expect expect;
        bool bHexFirst = false;
    };
    // The cuts at the end count from the four checksum bytes: 4 less drops the sum, 2 less halves
    // it, and 5 less also takes the last byte of the deflate data, which makes it a failure. In
    // the header's first byte the low four bits are the method, 8 for deflate, so 0x77 is unknown.
    // The high four give the window as 2 to the power of 8 + n: 0x88 claims 64 KiB and 0x08 just
    // 256 bytes.
    const std::vector<Case> cases = {
        {"no data at all", "", {}, Fails},
        {"an empty deflate stream", DeflateBytes(""), {}, Same},
        {"one byte", DeflateBytes("x"), {}, Same},
        {"fixed Huffman codes", DeflateBytes("abcabcabcabd"), {}, Same},
        {"incompressible data: stored blocks", DeflateBytes(noise), {}, Same},
        {"compressible data: dynamic blocks", valid, {}, Same},
        {"PNG predictor, 3 colours (random row types, some invalid)", image, png, Same},
        {"PNG predictor 10 with the default columns", image, {{"Predictor", 10}}, Same},
        {"TIFF predictor, 8 bits", image, {{"Predictor", 2}, {"Colors", 3}, {"Columns", 99}},
         Same},
        {"TIFF predictor, 4 bits",
         image,
         {{"Predictor", 2}, {"Colors", 1}, {"Columns", 33}, {"BitsPerComponent", 4}},
         Same},
        {"TIFF predictor, 16 bits",
         image,
         {{"Predictor", 2}, {"Colors", 2}, {"Columns", 20}, {"BitsPerComponent", 16}},
         Same},
        {"a predictor the engine refuses (no columns)", image, {{"Predictor", 12}, {"Columns", 0}},
         Same},
        {"an unknown predictor number", image, {{"Predictor", 5}}, Same},
        {"Predictor 1: none", valid, {{"Predictor", 1}, {"Columns", 7}}, Same},
        {"parameters in an array, after another filter", image, png, Same, true},
        {"two streams concatenated: the engine stops after the first",
         DeflateBytes("first") + DeflateBytes("second"), {}, Same},
        {"bytes after the end of the stream", valid + "\r\nendstream", {}, Same},
        {"truncated in the middle", valid.substr(0, valid.size() / 2), {}, Fails},
        {"truncated in the middle, with a predictor", image.substr(0, image.size() / 2), png,
         Fails},
        {"the checksum missing: neither decoder reads it", valid.substr(0, valid.size() - 4), {},
         Same},
        {"a wrong checksum", badSum, {}, Same},
        {"the checksum cut short", valid.substr(0, valid.size() - 2), {}, Same},
        {"the final block cut short", valid.substr(0, valid.size() - 5), {}, Fails},
        {"only the header", valid.substr(0, 2), {}, Fails},
        {"an unknown compression method", WithHeader(valid, 0x77), {}, Fails},
        {"a window size beyond 32 KiB in the header", WithHeader(valid, 0x88), {}, Same},
        {"a small window size in the header", WithHeader(valid, 0x08), {}, Same},
        {"a preset dictionary", WithHeader(valid, 0x78, true), {}, Fails},
        {"header check bits wrong", valid.substr(0, 1) + "\x02" + valid.substr(2), {}, Fails},
        {"a reserved block type", reserved, {}, Fails},
        {"raw deflate data without a zlib header", valid.substr(2), {}, Fails},
        {"a corrupt byte inside a compressed block", flipped, {}, SameOrFails},
        {"a corrupt byte, with a predictor", flipped, png, SameOrFails},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Chain chain(c.data, c.params, c.bHexFirst);
        ASSERT_EQ(strFlate, chain.top->getKind());
        // Made from a plain pointer to the chain's top stream and declared after chain, so it is
        // gone before the stream it was made from.
        std::unique_ptr<pdfobjects::CZlibFlateStream> zlib =
            pdfobjects::CZlibFlateStream::Create(chain.top.get());
        ASSERT_TRUE(zlib);
        // Read to its end before the loop: zlib was made from this same stream, so the two are not
        // read in turns.
        const std::string engine = ReadAll(*chain.top);
        // Twice: a reset starts over.
        for (int pass = 0; pass < 2; ++pass) {
            // The mixed reads come first and the plain bulk read second, so the second pass also
            // shows that neither the position nor the failure state of the first is left over.
            const std::string ours = pass == 0 ? ReadMixed(*zlib) : ReadAll(*zlib);
            switch (c.expect) {
            case Same:
                EXPECT_FALSE(zlib->Failed());
                // Compared inside EXPECT_TRUE so that a mismatch prints two sizes instead of
                // hundreds of kilobytes of binary data.
                EXPECT_TRUE(ours == engine) << ours.size() << " bytes, the engine's " << engine.size();
                break;
            case Fails:
                EXPECT_TRUE(zlib->Failed());
                break;
            case SameOrFails:
                EXPECT_TRUE(zlib->Failed() || ours == engine);
                break;
            }
        }
    }
}

TEST(CZlibFlateStreamTest, TakesOnlyAFlateStreamAtTheEndOfItsChain) {
    const std::string data = DeflateBytes("abc");
    auto* dict = new Dict(static_cast<XRef*>(nullptr));
    auto* filters = new Array(nullptr);
    // Filters are listed in decoding order, so the hex decoder ends up on top with the Flate
    // stream beneath it.
    filters->add(Object(objName, "FlateDecode"));
    filters->add(Object(objName, "ASCIIHexDecode"));
    dict->add("Filter", Object(filters));
    auto* base = new MemStream(data.data(), 0, static_cast<Goffset>(data.size()), Object(dict));
    std::unique_ptr<Stream> hexOnTop(base->addFilters(base->getDict()));
    EXPECT_FALSE(pdfobjects::CZlibFlateStream::Create(hexOnTop.get())) << "another filter last";
    // This one is a Flate stream, but the dictionary still names ASCIIHexDecode last. Its kind
    // alone is therefore not enough for Create to accept it.
    EXPECT_FALSE(pdfobjects::CZlibFlateStream::Create(hexOnTop->getNextStream()))
        << "Flate, but not the last filter its dictionary names";
    MemStream plain(data.data(), 0, static_cast<Goffset>(data.size()), Object(objNull));
    EXPECT_FALSE(pdfobjects::CZlibFlateStream::Create(&plain)) << "no filter";
}

} // namespace

// The fuzzers' cross-check hangs on the witness: it must hear of every read that did not fail,
// with the count and CRC of exactly the bytes handed out, and of no failed one.
TEST(CZlibFlateStreamTest, TheWitnessHearsWhatEachReadInflated) {
    // Keeps each report as a pair of byte count and CRC, so that the number of reports can be
    // checked too.
    struct Witness : pdfobjects::CInflateWitness {
        std::vector<std::pair<uint64_t, uint32_t>> calls;
        void OnInflated(Stream* /*flate*/, uint64_t bytes, uint32_t crc) override {
            calls.emplace_back(bytes, crc);
        }
    };
    std::string text;
    // Numbers below 1000 that repeat after 1000 steps (0, 919, 838 and so on), which leaves plenty
    // to compress. The largest product, 4999 * 7919, still fits an int.
    for (int i = 0; i < 5000; ++i)
        text += std::to_string(i * 7919 % 1000) + ",";
    const std::string valid = DeflateBytes(text);
    struct Case {
        const char* reason;
        std::string data;
        std::vector<Param> params;
        // In the predictor row each encoded row is 9 bytes, a type byte and 8 columns. The 400
        // rows inflate to 3600 bytes, of which 3200 remain once the type bytes are gone. The
        // report must match the bytes that ReadAll returned, not the larger count before the
        // predictor.
        bool bHeard;
    } cases[] = {
        {"plain Flate", valid, {}, true},
        {"through the engine's PNG predictor", DeflateBytes(std::string(9 * 400, '\x05')),
         {{"Predictor", 12}, {"Columns", 8}}, true},
        {"truncated: the read failed", valid.substr(0, valid.size() / 2), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Chain chain(c.data, c.params, false);
        // Declared before zlib, which gets its address, so it lives longer than the stream that
        // reports to it.
        Witness witness;
        auto zlib = pdfobjects::CZlibFlateStream::Create(chain.top.get(), &witness);
        ASSERT_TRUE(zlib);
        const std::string ours = ReadAll(*zlib);
        if (!c.bHeard) {
            EXPECT_TRUE(zlib->Failed());
            EXPECT_TRUE(witness.calls.empty());
            continue;
        }
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(ours.data()), static_cast<uInt>(ours.size())));
        // Fatal, because the lines below index calls[0]. Exactly one report is expected although
        // ReadAll calls doGetChars at least twice, the last time to find the end.
        ASSERT_EQ(1u, witness.calls.size());
        // Without this a stream that gave nothing could pass with a count of 0 and the CRC of no
        // bytes.
        EXPECT_FALSE(ours.empty());
        EXPECT_EQ(ours.size(), witness.calls[0].first);
        EXPECT_EQ(crc, witness.calls[0].second);
    }
}
