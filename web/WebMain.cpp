// The page's module: WebApi's functions for JavaScript (ccall), each answer a UTF-8 JSON text
// that stays valid until the next call.
#include <emscripten/emscripten.h>

#include <string>

#include "web/WebApi.h"

namespace {

// Moves the answer into one static string shared by all the exports. A pointer into the parameter
// itself would dangle on return; with the shared string, the caller must copy an answer before it
// calls any of them again.
const char* Keep(std::string text)
{
    static std::string kept;
    kept = std::move(text);
    return kept.c_str();
}

} // namespace

extern "C" {

// KEEPALIVE stops the linker from dropping a function that no C++ code calls, and extern "C" keeps
// its name unmangled for ccall.
EMSCRIPTEN_KEEPALIVE const char* tw_forms() { return Keep(tarnwick::web::FormsJson()); }

EMSCRIPTEN_KEEPALIVE const char* tw_key(unsigned key) { return Keep(tarnwick::web::KeyJson(static_cast<char32_t>(key))); }

EMSCRIPTEN_KEEPALIVE const char* tw_length(const char* text) { return Keep(tarnwick::web::LengthJson(text)); }

// start and end count bytes of the UTF-8 `current`, which differ from JavaScript's string indexes
// once the text goes beyond ASCII.
EMSCRIPTEN_KEEPALIVE const char* tw_insert(const char* current, unsigned start, unsigned end, const char* text)
{
    return Keep(tarnwick::web::InsertJson(current, start, end, text));
}

EMSCRIPTEN_KEEPALIVE const char* tw_grid_rows(const char* method, const char* fields)
{
    return Keep(tarnwick::web::GridRowsJson(method, fields));
}

EMSCRIPTEN_KEEPALIVE const char* tw_grid_paste(const char* method, const char* captions, int top, int left, const char* text)
{
    return Keep(tarnwick::web::GridPasteJson(method, captions, top, left, text));
}

EMSCRIPTEN_KEEPALIVE const char* tw_grid_names(const char* captions, const char* names)
{
    return Keep(tarnwick::web::GridNamesJson(captions, names));
}

EMSCRIPTEN_KEEPALIVE const char* tw_matrix_paste(const char* captions, const char* names, int top, int left, const char* text)
{
    return Keep(tarnwick::web::MatrixPasteJson(captions, names, top, left, text));
}

EMSCRIPTEN_KEEPALIVE const char* tw_clear_question(const char* rows, const char* correlations)
{
    return Keep(tarnwick::web::ClearQuestionJson(rows, correlations));
}

EMSCRIPTEN_KEEPALIVE const char* tw_run(const char* method, const char* request)
{
    // Built at the first run and kept, so that later runs find the same stream, grids and buffers.
    static tarnwick::web::Session session; // the page's, for as long as it is open
    return Keep(session.Run(method, request));
}

}
