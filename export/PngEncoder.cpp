#include "PngEncoder.h"

#include "ImageFile.h"

#include <png.h>

#include <csetjmp>

// libpng reports errors by a long jump to the setjmp of the public function that called it; the
// frames in between are libpng's C code and the small callbacks below, which hold nothing that
// needs destroying.
struct PngEncoder::State {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ImageFile* file = nullptr;
    std::string error;
    bool bFailed = false;
};

namespace {
void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngEncoder::State*>(png_get_error_ptr(png));
    if (state->error.empty())
        state->error = message ? message : "PNG encoder error";
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, png_size_t size) {
    auto* state = static_cast<PngEncoder::State*>(png_get_io_ptr(png));
    // The file keeps its own error (an errno); the encoder only stops.
    if (!state->file->Write(data, size))
        png_longjmp(png, 1);
}

void OnFlush(png_structp) {}
} // namespace

PngEncoder::PngEncoder() : m_state(std::make_unique<State>()) {}

PngEncoder::~PngEncoder() {
    if (m_state->png)
        png_destroy_write_struct(&m_state->png, &m_state->info);
}

const std::string& PngEncoder::Error() const {
    return m_state->error;
}

bool PngEncoder::Begin(ImageFile& file, int width, int height, Pixels pixels, int level) {
    State* state = m_state.get();
    state->file = &file;
    state->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, OnError, OnWarning);
    if (state->png)
        state->info = png_create_info_struct(state->png);
    if (!state->png || !state->info) {
        state->error = "out of memory";
        state->bFailed = true;
        return false;
    }
    if (setjmp(png_jmpbuf(state->png))) {
        state->bFailed = true;
        return false;
    }
    png_set_write_fn(state->png, state, OnWrite, OnFlush);
    // Any width and height PNG allows: the default limits are meant for readers.
    png_set_user_limits(state->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_compression_level(state->png, level);
    png_set_compression_buffer_size(state->png, 64 * 1024);
    // One filter for every row: trying all five per row costs more than it saves at fast levels.
    png_set_filter(state->png, PNG_FILTER_TYPE_BASE,
                   pixels == Pixels::Rgb8 && level > 0 ? PNG_FILTER_UP : PNG_FILTER_NONE);
    png_set_IHDR(state->png, state->info, static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(height), pixels == Pixels::Rgb8 ? 8 : 1,
                 pixels == Pixels::Rgb8 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(state->png, state->info);
    return true;
}

bool PngEncoder::WriteRow(const unsigned char* row) {
    return Step([](png_structp png, const unsigned char* data) {
        png_write_row(png, const_cast<png_bytep>(data));
    }, row);
}

bool PngEncoder::Finish() {
    return Step([](png_structp png, const unsigned char*) { png_write_end(png, nullptr); },
                nullptr);
}

bool PngEncoder::Step(void (*step)(png_struct* png, const unsigned char* row),
                      const unsigned char* row) {
    State* state = m_state.get();
    if (state->bFailed || !state->png)
        return false;
    if (setjmp(png_jmpbuf(state->png))) {
        state->bFailed = true;
        return false;
    }
    step(state->png, row);
    return true;
}
