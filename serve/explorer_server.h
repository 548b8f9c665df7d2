// The HTTP server of the explorer in a browser: the page and its scripts, pictures and posters of
// views as PNG, the probe of a pixel and the renderer's command line of a view.
//
//   GET /, /app.js, ...           the page, from the program itself
//   GET /picture.png?QUERY        a view (at most 4096x4096, 4 x 4 samples)
//   GET /poster.png?QUERY         a poster (at most 16384x16384, 16 x 16 samples)
//   GET /progress?p=PAGE          {"done":N,"total":M}: the strips of the page's poster
//   GET /probe?QUERY&x=X&y=Y      {"count":N,"detail":D,"deep":B} of pixel (X, Y) from the top left
//   GET /command?QUERY            the quorrals-render command line of the same picture
//
// QUERY: c=RE,IM (the centre), r=R (half the height), s=WxH, d=DETAIL, j=RE,IM (a Julia set of that
// constant), n=SAMPLES, p=PAGE, q=NUMBER. A picture of a page supersedes the page's earlier ones of
// lower q, which stop (409); a poster supersedes the page's earlier poster.
#pragma once

#include <memory>
#include <string>

#include "serve/serve_options.h"

namespace quorrals {

class ExplorerServer {
public:
    explicit ExplorerServer(const ServeOptions& options);
    ~ExplorerServer();
    ExplorerServer(const ExplorerServer&) = delete;
    ExplorerServer& operator=(const ExplorerServer&) = delete;

    // Binds the options' address; the port (the one chosen for port 0), or -1.
    int Bind();
    // Answers requests until Stop.
    void Run();
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace quorrals
