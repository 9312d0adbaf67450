// One design file converted as the toolkit's own host converts it: opened once, examined by
// fltInfo into a drawing of dgnconv's own, then, for a picture, loaded by fltLoad from the
// cache that fltInfo left, so that the file is read only once, and released by fltFreeData.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/host/module.h"
#include "toolkit/host/session.h"
#include "tools/dgnconv/base/failure.h"
#include "tools/dgnconv/design/element_facts.h"
#include "tools/dgnconv/design/geojson_writer.h"
#include "tools/dgnconv/design/host_drawing.h"
#include "tools/dgnconv/design/input_file.h"
#include "tools/dgnconv/files/temporary_output.h"
#include "tools/dgnconv/files/output_plan.h"
#include "tools/dgnconv/png/png_encoder.h"
#include "tools/dgnconv/base/values.h"
#include "tools/dgnconv/base/warning.h"

namespace dgnconv {

// What a picture should look like.
struct PictureOptions {
    PictureSize size{1024, 1024};
    bool exact = false;                 // keep the size; otherwise fit the drawing inside it
    std::optional<uint32_t> background; // 0x00BBGGRR painted under the drawing
    bool transparent = false;           // nothing under the drawing: PNG with alpha, bare pages
    bool antialias = true;
    int32_t dotsPerInch = 96;
    // The part of the design shown, minX, minY, maxX, maxY in design units; none: all of it.
    std::optional<std::array<double, 4>> window;
    int32_t margin = 0;                 // pixels of background around the drawing
    // The levels painted; none: all of them. The others are hidden, the frame stays.
    std::optional<LevelSet> shownLevels;
    // Paint every colour as stored; otherwise on a light background the colours too close to
    // it to be seen (white on white) are painted black (vkxSetColourRule).
    bool storedColours = false;
    // The most threads that paint and compress one picture; 0 lets the toolkit and the PNG
    // encoder choose (every core for a picture that takesThreads(), one for a smaller one).
    int32_t threads = 0;
    int pngLevel = PngOptions{}.level;  // zlib's level for a PNG, 0 (fastest) to 9 (smallest)
};

class FileConversion {
public:
    // Opens the file, once: the module reads it through the handle, and dgnconv reads its
    // header and the reasons of a failure from it too (held()). failure() tells why it could
    // not be opened, and nothing else may be called then. The temporary file of every output
    // it writes is told to `announce`.
    FileConversion(const dgnhost::Module& module, const InputFile& input, TemporaryHook announce);
    const std::optional<Failure>& failure() const { return failure_; }
    const HeldFile& held() const { return held_; }

    // fltInfo into this conversion's drawing, each object on the layer of its level. With
    // `keepCache` the module leaves its cache for a load that follows. Nothing on success, else the failure, looked at closely
    // (explainFailure). A drawing keeps what was converted before a failure.
    //
    // A design damaged after some of its objects were converted (the module's read failed
    // where the drawing was told it breaks off) is no failure: damage() tells where, and the
    // picture, the listing and the facts are those of what was read, so that a person sees
    // what a damaged file still holds. A design damaged before its first object still fails.
    std::optional<Failure> examine(const PictureOptions& options, bool keepCache);
    const std::optional<Damage>& damage() const { return damage_; }

    // What the conversion left out of the drawing, as the module and the toolkit told it (the
    // damage apart).
    std::vector<Warning> warnings() const;

    // After a successful examine(): the picture streamed row by row into a PNG file, or the
    // drawing exported to SVG or PDF. Nothing on success, else the failure with its cause.
    // The load relies on the cache: examine() must have kept it.
    std::optional<Failure> render(const std::filesystem::path& output, OutputFormat format,
                                  const PictureOptions& options);

    // After a successful examine(): the pictures rendered next show `window` (minX, minY,
    // maxX, maxY in design units) at `size`, so that one reading of the design paints many
    // parts of it (a catalogue's tiles).
    std::optional<Failure> frame(const std::array<double, 4>& window, PictureSize size);

    // After a successful examine(): the drawing as one GeoJSON FeatureCollection (geojson_writer.h)
    // named `name`, positions in `frame` ([x, y, z] when `threeD`), into `output` (written under
    // a temporary name first, as a picture is) or standard output ("-"). Each object gets its
    // element's facts when listenToElements() came first. Nothing on success, else the failure;
    // `features` counts those written.
    std::optional<Failure> writeGeoJson(const std::filesystem::path& output, const std::string& name,
                                        const CoordinateFrame& frame, bool threeD,
                                        const GeoJsonCrs& crs, int64_t& features);

    // Before examine(): the module tells which element each object it adds comes from.
    void listenToElements();
    // After examine() that listened: the element of each object in the drawing's order; null
    // when not listening, or when the notes do not pair one to one with the drawing's objects
    // (then no object is given another's facts).
    const std::vector<ElementFacts>* elementFacts() const;

    const FileInfo& info() const { return info_; }
    const VectorHandle* drawing() const { return drawing_.get(); }
    const std::filesystem::path& file() const { return file_; }
    // Whom the temporary files of outputs are told to, for other outputs of this design.
    const TemporaryHook& temporaryHook() const { return announce_; }

private:
    std::optional<Failure> renderPng(const std::filesystem::path& output,
                                     const PictureOptions& options);
    // The most threads for this picture, given PictureOptions::threads > 0; and the PNG
    // encoder's level and threads.
    int32_t threadsCap(const PictureOptions& options) const;
    PngOptions pngOptions(const PictureOptions& options) const;
    std::optional<Failure> exportPage(const std::filesystem::path& output, OutputFormat format);
    std::optional<Failure> renderAlphaPng(const std::filesystem::path& output,
                                          const PictureOptions& options);
    // After a failed fltInfo: the drawing as a damaged design's picture, when it is one.
    bool takeDamaged(int32_t code, const dgnhost::InfoOptions& request);
    // A raster load of the picture, its rows to `receive` with `context`: nothing, or the
    // module's failure.
    std::optional<Failure> loadRows(RowCallback receive, uint32_t context, const PictureOptions& options);

    std::filesystem::path file_;
    TemporaryHook announce_;
    // The drawing outlives the session, whose end hands the module's cache back with
    // fltFreeData; the cache refers to this drawing.
    HostDrawing drawing_;
    std::optional<ElementListener> listener_;
    std::optional<dgnhost::Session> session_;  // none when the file could not be opened
    HeldFile held_;  // the session's handle, or why it could not be opened
    std::optional<Failure> failure_;
    std::optional<Damage> damage_;
    FileInfo info_{};
};

}  // namespace dgnconv
