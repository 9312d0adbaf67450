// One design opened as every command opens it: its input made readable (anything but a
// regular file read into memory first), the module's session on it, and its header read for
// the units the command asks for. A command then examines it (FileConversion::examine) and
// reads or renders what it holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "toolkit/host/module.h"
#include "tools/dgnconv/base/failure.h"
#include "tools/dgnconv/design/conversion.h"
#include "tools/dgnconv/design/design_header.h"
#include "tools/dgnconv/design/input_file.h"
#include "tools/dgnconv/design/master_units.h"

namespace dgnconv {

class OpenedDesign {
public:
    // The temporary files of the design's outputs are told to `announce`.
    OpenedDesign(const dgnhost::Module& module, const std::filesystem::path& file, Units units,
                 TemporaryHook announce);
    OpenedDesign(const OpenedDesign&) = delete;
    OpenedDesign& operator=(const OpenedDesign&) = delete;

    // Why the design cannot be converted before anything of it is read, or nothing; nothing
    // else but file() may be used then.
    const std::optional<Failure>& failure() const;

    // The name given, for messages.
    const std::filesystem::path& file() const { return input_.name(); }
    FileConversion& conversion() { return conversion_; }
    const FileConversion& conversion() const { return conversion_; }
    const std::optional<DesignHeader>& header() const { return header_; }
    const CoordinateFrame& frame() const { return frame_; }

    // A command's picture options for this design: its --window from the command's units into
    // the design's units.
    PictureOptions inDesignUnits(PictureOptions picture) const;

    // The objects the drawing holds; -1 when the kernel cannot say.
    int64_t objects() const;

    // After examine(): a warning line when the picture's window shows nothing of the drawing
    // (the picture is blank), else "".
    std::string windowWarning(const PictureOptions& picture) const;
    // After examine(): a warning line when the levels the picture shows (--levels,
    // --hide-levels) hold none of the drawing's objects (the picture is blank), else "".
    std::string levelsWarning(const PictureOptions& picture) const;

private:
    InputFile input_;
    FileConversion conversion_;
    std::optional<DesignHeader> header_;
    CoordinateFrame frame_;
};

}  // namespace dgnconv
