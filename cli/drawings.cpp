/*
 * Hands sections to a drawing writer in a shared object, loaded on the first call, and writes the
 * bytes it returns to the output path. A load failure is kept as text and thrown as an OutputError
 * by every later call, so it is reported like a failed write. Built without HGF_HAVE_REVENGE,
 * writeDrawing only throws.
 */
#include "drawings.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>

#ifdef HGF_HAVE_REVENGE
#include "hgfrevenge/plugin.h"
#endif

namespace hgfcli {

#ifdef HGF_HAVE_REVENGE

namespace {

std::string executableFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink adds no terminating zero, so the string takes its length from n. An error gives an
    // empty folder, and module() then leaves out the path beside the program.
    if (n <= 0) return {};
    const std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

struct Module {
    hgfrevenge::PluginEntry entry = nullptr;
    std::string failure;  // why there is none
};

// The module, loaded once: beside this program in its installed tree, in
// the build tree, where it installs.  Never unloaded.
const Module &module() {
    // Initialising a local static makes other threads wait, so conversion workers share one load.
    // A failure is kept too and not retried during the run.
    static const Module loaded = [] {
        Module m;
        std::vector<std::string> paths;
        if (const std::string folder = executableFolder(); !folder.empty())
            paths.push_back(folder + "/" HGF_ODG_PLUGIN_RELATIVE);
        paths.emplace_back(HGF_ODG_PLUGIN_BUILD);
        paths.emplace_back(HGF_ODG_PLUGIN_INSTALLED);
        std::string tried;
        for (const std::string &path : paths) {
            // Absent paths are passed over without a note; only a file that is there but unusable
            // adds to tried, and the list of places is shown when none did.
            if (::access(path.c_str(), F_OK) != 0) continue;
            void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) {
                const char *why = ::dlerror();
                tried += "; " + (why != nullptr ? std::string(why) : path + ": cannot be loaded");
                continue;
            }
            m.entry = reinterpret_cast<hgfrevenge::PluginEntry>(::dlsym(handle, hgfrevenge::kPluginEntry));
            if (m.entry != nullptr) return m;
            tried += "; " + path + " has no " + hgfrevenge::kPluginEntry;
            ::dlclose(handle);
        }
        if (tried.empty()) {
            tried = " (looked for";
            for (const std::string &path : paths) tried += " " + path;
            tried += ")";
        }
        m.failure = std::string("the drawing writer ") + hgfrevenge::kPluginFileName +
                    " is not installed" + tried;
        return m;
    }();
    return loaded;
}

}  // namespace

hgfrender::WriteReport writeDrawing(hgfrender::Format format,
                                    const std::vector<const hgfrender::Section *> &sections,
                                    const std::string &path, const hgfrender::Charset &charset, int64_t date) {
    const Module &m = module();
    if (m.entry == nullptr)
        throw hgfrender::OutputError(path + ": " + m.failure);
    // The call holds pointers to the caller's sections and charset, which must stay alive until
    // entry returns.
    hgfrevenge::PluginCall call;
    call.format = format;
    call.sections = &sections;
    call.charset = &charset;
    call.date = date;
    const int status = m.entry(&call);
    // Status 2 gets a message made here; other nonzero values rely on call.error.
    if (status == 2)
        throw hgfrender::OutputError(path + ": the drawing writer " + hgfrevenge::kPluginFileName +
                                     " belongs to another build of hgfilter");
    if (status != 0) throw hgfrender::OutputError(path + ": " + call.error);
    // Reached only with status 0, so a failed writer leaves path untouched.
    hgfrender::writeFileAtomically(path, call.bytes);
    return call.report;
}

#else

hgfrender::WriteReport writeDrawing(hgfrender::Format format, const std::vector<const hgfrender::Section *> &,
                                    const std::string &path, const hgfrender::Charset &, int64_t) {
    throw hgfrender::OutputError(path + ": this build of hgfilter cannot write " +
                                 hgfrender::formatExtension(format) + " (built without librevenge)");
}

#endif

}  // namespace hgfcli
