/*
 * Sends the toolkit's painting, export, bitmap-storage and device-context calls to a separate
 * shared library, loaded by the first of them. Each call asks painterLibrary() for a table of
 * function pointers and passes its arguments through unchanged. The first load's outcome, a table
 * or null, is kept for the life of the process. With null, a call returns its own failure value
 * without looking at its arguments.
 */
#include "toolkit/painter_library/painter_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "toolkit/imaging/drawing_context.h"
#include "toolkit/vkx/export.h"
#include "toolkit/vkx/paint_options.h"

namespace {

// In the folder dgntoolkit/ beside the toolkit's own library, wherever that was loaded from
// (a build tree's bin/, or the system's library folder); else where the dynamic linker looks.
constexpr const char* kPainterFile = "dgntoolkit/libdgnpainter.so";

std::string painterPath()
{
    // dladdr finds the file that holds this function: from /opt/a/lib/libx.so the text up to and
    // including the last slash is kept, giving /opt/a/lib/dgntoolkit/libdgnpainter.so.
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&painterLibrary), &self) != 0 && self.dli_fname != nullptr) {
        const std::string toolkit = self.dli_fname;
        const size_t slash = toolkit.rfind('/');
        if (slash != std::string::npos)
            return toolkit.substr(0, slash + 1) + kPainterFile;
    }
    return "libdgnpainter.so";
}

const PainterLibrary* load()
{
    const std::string path = painterPath();
    // RTLD_NOW resolves the painter's functions here, so a missing one fails the load and not a
    // later paint; RTLD_LOCAL keeps its symbols from resolving those of libraries loaded
    // afterwards.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "dgntoolkit: cannot load the painter: %s\n", dlerror());
        return nullptr;
    }
    using Entry = const PainterLibrary* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(library, "dgnPainterLibrary"));
    const PainterLibrary* painter = entry != nullptr ? entry() : nullptr;
    // The size comes first in the record, so it is readable before the rest of the layout is
    // agreed. With 8-byte pointers the nine entries make 80 bytes; a tenth makes 88, and a painter
    // built with the old record is refused.
    if (painter == nullptr || painter->size != sizeof(PainterLibrary)) {
        std::fprintf(stderr, "dgntoolkit: %s is not this toolkit's painter\n", path.c_str());
        return nullptr;  // left loaded: nothing of it is called
    }
    // The library handle is dropped without dlclose, so the table and the code behind storages and
    // contexts stay mapped.
    return painter;
}

}  // namespace

const PainterLibrary* painterLibrary()
{
    // Concurrent first callers wait for one load, and a failure is not retried. Nothing that
    // load() runs may call painterLibrary(), as re-entering this initialisation is undefined.
    static const PainterLibrary* const painter = load();
    return painter;
}

// The toolkit's calls that paint, each through the painter.

namespace imaging {

std::shared_ptr<BitmapStorage> allocateStorage(int32_t width, int32_t height)
{
    const PainterLibrary* painter = painterLibrary();
    return painter != nullptr ? painter->allocateStorage(width, height) : nullptr;
}

IkDeviceContext* openDrawingContext(const std::shared_ptr<BitmapStorage>& storage,
                                    BitmapHandle* bitmap)
{
    const PainterLibrary* painter = painterLibrary();
    return painter != nullptr ? painter->openDrawingContext(storage, bitmap) : nullptr;
}

void closeDrawingContext(IkDeviceContext* context)
{
    // A context was opened by the painter, which is loaded by then.
    if (const PainterLibrary* painter = painterLibrary())
        painter->closeDrawingContext(context);
}

}  // namespace imaging

extern "C" int32_t vkPaint(DeviceContext context, VectorHandle* handle, int32_t flags)
{
    const PainterLibrary* painter = painterLibrary();
    // A painter that cannot be loaded is reported as lack of memory; otherwise the painter's own
    // result is returned.
    return painter != nullptr ? painter->paint(context, handle, flags) : VK_ERR_NO_MEMORY;
}

extern "C" int32_t vkxExportSvg(VectorHandle* handle, const char* path, int32_t width,
                                int32_t height)
{
    const PainterLibrary* painter = painterLibrary();
    return painter != nullptr ? painter->exportSvg(handle, path, width, height) : VKX_ERR_WRITE;
}

extern "C" int32_t vkxExportPdf(VectorHandle* handle, const char* path, int32_t width,
                                int32_t height)
{
    const PainterLibrary* painter = painterLibrary();
    return painter != nullptr ? painter->exportPdf(handle, path, width, height) : VKX_ERR_WRITE;
}

extern "C" int32_t vkxWriteSvg(VectorHandle* handle, VkxWrite write, void* closure, int32_t width,
                               int32_t height)
{
    const PainterLibrary* painter = painterLibrary();
    return painter != nullptr ? painter->writeSvg(handle, write, closure, width, height)
                              : VKX_ERR_WRITE;
}

extern "C" int32_t vkxWritePdf(VectorHandle* handle, VkxWrite write, void* closure, int32_t width,
                               int32_t height)
{
    const PainterLibrary* painter = painterLibrary();
    // Without a painter, `write` is not called at all.
    return painter != nullptr ? painter->writePdf(handle, write, closure, width, height)
                              : VKX_ERR_WRITE;
}

extern "C" int32_t vkxSetPaintThreads(int32_t threads)
{
    const PainterLibrary* painter = painterLibrary();
    return painter != nullptr ? painter->setPaintThreads(threads) : VK_ERR_NO_MEMORY;
}
