// _hgfilter: the extension module behind the Python package hgfilter.
//
// The filter is loaded once per process (load_filter, called by the
// package with the library beside it).  Reading a file and drawing a section
// run with the interpreter's lock released, so that threads convert in
// parallel: each read has its own Session, and a Document is read-only once
// made.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <type_traits>
#include <variant>

#include "document.h"
#include "hgfhost/error.h"
#include "hgfhost/inputs.h"
#include "hgfhost/items.h"
#include "hgfhost/plan.h"
#include "hgfhost/verdict.h"
#include "hgfrender/renderer.h"
#include "hgfrender/text_content.h"

namespace py = pybind11;

namespace {

// Guards the pointer below. loadFilter, filter and filterPath hold it just long enough to swap or
// read that pointer, so a long read of a chart does not block another thread's lookup.
std::mutex libraryMutex;
std::unique_ptr<hgfhost::FilterLibrary> library;

const hgfhost::FilterLibrary &filter() {
    // The lock covers fetching the pointer, not the use of the returned reference, which relies on
    // the library being loaded once per process and staying in place afterwards.
    std::lock_guard<std::mutex> lock(libraryMutex);
    if (!library) throw hgfhost::HostError("the filter library is not loaded (call load_filter)");
    return *library;
}

void loadFilter(const std::string &path) {
    // The load happens before the lock is taken. A load that throws leaves the present library as
    // it was, and other threads do not wait while the file is loaded.
    auto loaded = std::make_unique<hgfhost::FilterLibrary>(hgfhost::FilterLibrary::load(path));
    std::lock_guard<std::mutex> lock(libraryMutex);
    library = std::move(loaded);
}

std::string filterPath() {
    std::lock_guard<std::mutex> lock(libraryMutex);
    // Having no library is an ordinary answer here, given as an empty string, where filter()
    // throws for the same state.
    return library ? library->path() : std::string();
}

// A document as Python sees it: the read document and the charset its text
// is decoded with, shared by its sections.
struct PyDocument {
    // Shared rather than owned, so a section that Python still holds keeps the document alive
    // after the _Document object itself is gone.
    std::shared_ptr<const hgfpy::Document> doc;
    std::shared_ptr<const hgfrender::Charset> charset;
};

// A section as Python sees it: shares of the document and charset plus a position, not a bare
// pointer into the document. The position must be below doc->sections.size(); the sections
// property, which makes these objects, counts up to that size.
struct PySection {
    std::shared_ptr<const hgfpy::Document> doc;
    std::shared_ptr<const hgfrender::Charset> charset;
    // The place in doc->sections. It is separate from the Section's own index field, which is what
    // chart numbers are looked up by.
    size_t index = 0;
    const hgfrender::Section &section() const { return doc->sections[index]; }
};

// The command's limits (--width, --dpi), as ValueError: a width of 1 to
// kMaxPixels whole pixels, a dpi from 1 to kMaxDpi, both finite.
hgfrender::OutputOptions outputOptions(const py::object &width, double dpi) {
    // Built once because the float, integer and wrong-type branches report the same range, as a
    // ValueError or a TypeError.
    const std::string widthRange =
        "width must be a whole number of pixels from 1 to " + std::to_string(hgfrender::kMaxPixels);
    hgfrender::OutputOptions o;
    // None leaves o.width at the default of OutputOptions, so the caller can tell "no width asked
    // for" from a number.
    if (!width.is_none()) {
        long long pixels = 0;
        if (py::isinstance<py::float_>(width)) {
            const double v = width.cast<double>();
            // A float passes if it is whole: 800.0 is taken, 800.5 is refused. The range is tested
            // before the cast below because converting a double that does not fit a long long is
            // undefined.
            if (!std::isfinite(v) || v != std::floor(v) || v < 1 || v > hgfrender::kMaxPixels)
                throw py::value_error(widthRange);
            pixels = static_cast<long long>(v);
        } else if (py::isinstance<py::int_>(width) && !py::isinstance<py::bool_>(width)) {
            // bool is a subclass of int in Python, so without the exclusion above True would count
            // as a width of 1; it gets the TypeError instead.
            int overflow = 0;
            pixels = PyLong_AsLongLongAndOverflow(width.ptr(), &overflow);
            // An integer too large for a long long sets overflow without raising a Python error.
            // Zero is outside the range, so 10**30 ends in the same ValueError as any other bad
            // width.
            if (overflow != 0) pixels = 0;
        } else {
            throw py::type_error(widthRange);
        }
        if (pixels < 1 || pixels > hgfrender::kMaxPixels) throw py::value_error(widthRange);
        o.width = static_cast<int>(pixels);
    }
    // The finite test is needed on its own: NaN compares false with both limits and would
    // otherwise pass.
    if (!std::isfinite(dpi) || dpi < 1 || dpi > hgfrender::kMaxDpi)
        throw py::value_error("dpi must be a number from 1 to " + std::to_string(static_cast<int>(hgfrender::kMaxDpi)));
    o.dpi = dpi;
    return o;
}

py::tuple point(HgfPoint p) { return py::make_tuple(p.x, p.y); }
py::tuple box(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { return py::make_tuple(x1, y1, x2, y2); }

py::dict transformDict(const TransformRecord &t) {
    hgfhost::Matrix m = hgfhost::matrixOf(t);
    py::dict d;
    d["flags"] = t.flags;
    // The order is the two x-axis terms, the two y-axis terms, then the offset. The raw flags are
    // given beside the matrix, so a caller can see what the record stored as well as what matrixOf
    // made of it.
    d["matrix"] = py::make_tuple(m.xx, m.yx, m.xy, m.yy, m.x0, m.y0);
    return d;
}

// The fields of an item's typed view, in chart units; text decoded with the
// document's charset.
py::dict itemFields(const hgfhost::ItemView &view, const hgfrender::Charset &charset) {
    py::dict d;
    std::visit(
        [&](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            // The branch is chosen at compile time for each type of the variant, which is what
            // lets one lambda name fields that exist in a single type. A type with no branch here
            // yields an empty dict, so a new item type needs its own branch to show its fields.
            if constexpr (std::is_same_v<T, HgfFont>) {
                d["height"] = v.height;
                d["weight"] = v.weight;
                d["italic"] = v.italic != 0;
                d["underline"] = v.underline != 0;
                d["strike_out"] = v.strikeOut != 0;
            } else if constexpr (std::is_same_v<T, HgfPen>) {
                d["style"] = v.style;
                d["width"] = v.width;
                d["colour"] = v.colour;
            } else if constexpr (std::is_same_v<T, HgfBrush>) {
                d["style"] = v.style;
                d["colour"] = v.colour;
                d["hatch"] = v.hatch;
            } else if constexpr (std::is_same_v<T, hgfhost::ColourItem>) {
                d["colour"] = v.colour;
            } else if constexpr (std::is_same_v<T, hgfhost::WordItem>) {
                d["value"] = v.value;
            } else if constexpr (std::is_same_v<T, hgfhost::TransformItem>) {
                d["transform"] = transformDict(v.transform);
            } else if constexpr (std::is_same_v<T, hgfhost::TextParameters>) {
                d["values"] = py::make_tuple(v.values[0], v.values[1], v.values[2]);
            } else if constexpr (std::is_same_v<T, HgfBox>) {
                d["box"] = box(v.x1, v.y1, v.x2, v.y2);
            } else if constexpr (std::is_same_v<T, HgfRoundRect>) {
                d["box"] = box(v.x1, v.y1, v.x2, v.y2);
                d["corner"] = py::make_tuple(v.cornerWidth, v.cornerHeight);
            } else if constexpr (std::is_same_v<T, HgfArc>) {
                d["box"] = box(v.left, v.top, v.right, v.bottom);
                d["angles"] = py::make_tuple(v.startAngle, v.endAngle);
            } else if constexpr (std::is_same_v<T, HgfBeginPoly>) {
                d["kind"] = v.kind;
                d["count"] = v.count;
            } else if constexpr (std::is_same_v<T, hgfhost::PointsItem>) {
                py::list pts;
                for (HgfPoint p : v.points) pts.append(point(p));
                d["points"] = pts;
            } else if constexpr (std::is_same_v<T, HgfBeginPath>) {
                d["box"] = box(v.left, v.top, v.right, v.bottom);
            } else if constexpr (std::is_same_v<T, hgfhost::GroupItem>) {
                d["box"] = box(v.header.left, v.header.top, v.header.right, v.header.bottom);
                // The key is set even when the group has no transform, with None as its value.
                // Both arms are wrapped as py::object because the conditional needs one common
                // type.
                d["transform"] = v.transform ? py::object(transformDict(*v.transform)) : py::object(py::none());
            } else if constexpr (std::is_same_v<T, hgfhost::PlacedText>) {
                d["at"] = py::make_tuple(v.head.x, v.head.y);
                d["flags"] = v.head.flags;
                // The stored text is bytes in the chart's charset, so it has to be decoded before
                // it becomes a Python str.
                d["text"] = charset.decode(v.text);
            } else if constexpr (std::is_same_v<T, HgfBeginText>) {
                d["frame"] = py::make_tuple(v.p1, v.p2, v.p3, v.p4);
            } else if constexpr (std::is_same_v<T, hgfhost::TextString>) {
                d["text"] = charset.decode(v.text);
            }
        },
        view);
    return d;
}

// A path as the file system has it: str through os.fsencode's rule
// (surrogate escapes give back the bytes), or bytes as they are.
std::string fsPath(const py::handle &path) {
    // Bytes skip every codec, so a name that is not valid text reaches the file system unchanged.
    if (PyBytes_Check(path.ptr())) return path.cast<std::string>();
    if (PyUnicode_Check(path.ptr())) {
        // What os.fsencode does with a str, without a call into Python.
        PyObject *encoded = PyUnicode_EncodeFSDefault(path.ptr());
        // A null result means Python has already set its error, for instance for a character that
        // cannot be encoded; error_already_set picks that error up and carries it to the caller.
        if (!encoded) throw py::error_already_set();
        // The encoder returns a new reference. Stealing it hands that reference to the py::bytes,
        // which releases it; borrowing would leak one object per path.
        return py::reinterpret_steal<py::bytes>(encoded).cast<std::string>();
    }
    // Anything else goes through os.fsencode, which accepts path objects such as pathlib.Path and
    // raises TypeError for what is not a path.
    py::object encoded = py::module_::import("os").attr("fsencode")(path);
    return encoded.cast<std::string>();
}

// A path for Python: str as os.fsdecode gives it (bytes that are not UTF-8
// as surrogate escapes).
py::str fsName(const std::string &path) {
    // The inverse of fsPath: a name made here and passed back gives the same bytes. That lets
    // Python hand paths from expand_inputs to plan_outputs or open without harm to odd names.
    PyObject *text = PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
    if (!text) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

// Host text that holds paths (warnings, reasons) by the same rule.
py::list fsNames(const std::vector<std::string> &texts) {
    py::list out;
    for (const std::string &s : texts) out.append(fsName(s));
    return out;
}

py::dict inputDict(const hgfhost::Input &input) {
    // These four keys are what inputOf reads back, so the two functions must change together.
    py::dict d;
    d["path"] = fsName(input.path);
    d["root"] = fsName(input.root);
    d["below"] = fsName(input.below);
    d["named"] = input.named;
    return d;
}

hgfhost::Input inputOf(const py::handle &d) {
    hgfhost::Input input;
    // A missing key raises KeyError. Other keys are ignored, so a dict from plan_outputs, which
    // adds folder and stem, can also be used as an input.
    input.path = fsPath(d["path"]);
    input.root = fsPath(d["root"]);
    input.below = fsPath(d["below"]);
    input.named = d["named"].cast<bool>();
    return input;
}

// The result of one file. An empty error means size and sha256 are valid; after a failed read size
// may hold the count of the bytes read before it, so error has to be looked at first.
struct FileDigest {
    uint64_t size = 0;
    std::string sha256;  // in hex
    std::string error;   // why the file could not be read
};

// The size and SHA-256 of the bytes of the file at `path`.
FileDigest fileDigest(const std::string &path) {
    FileDigest d;
    // Never waits on a FIFO put where an output was reported.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // The failure is returned as text instead of thrown because this runs on worker threads,
        // where an escaping exception would end the process.
        d.error = std::strerror(errno);
        return d;
    }
    // The deleter frees the context on each return below. The descriptor has no such owner, so
    // each path out closes it by hand.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        ::close(fd);
        d.error = "cannot compute SHA-256";
        return d;
    }
    // A block of 65536 bytes is reused for the whole file, so memory use does not grow with the
    // file's size.
    std::vector<unsigned char> block(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        // A signal that interrupts the read before any data arrives is not a failure; the same
        // read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The message is taken before close, which may change errno.
            d.error = std::strerror(errno);
            ::close(fd);
            return d;
        }
        if (n == 0) break;
        EVP_DigestUpdate(ctx.get(), block.data(), static_cast<size_t>(n));
        // The size is the sum of the bytes hashed, not a separate stat, so size and digest
        // describe the same data even if the file changes meanwhile.
        d.size += static_cast<uint64_t>(n);
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &length);
    static const char hex[] = "0123456789abcdef";
    // Each byte gives two digits, the high half first: 0xaf becomes "af". The 32 bytes of a
    // SHA-256 therefore make 64 characters.
    for (unsigned int i = 0; i < length; ++i) {
        d.sha256 += hex[digest[i] >> 4];
        d.sha256 += hex[digest[i] & 15];
    }
    return d;
}

// The identities of the files named by `paths` (those that exist).
std::set<hgfhost::FileId> fileIdsOf(const std::vector<py::object> &paths) {
    // Gathered while the interpreter's lock is held, since fsPath works on Python objects. The
    // plain C++ set can then be used by refuseInput after the lock is released.
    std::set<hgfhost::FileId> ids;
    for (const py::object &p : paths)
        if (auto id = hgfhost::fileIdOf(fsPath(p))) ids.insert(*id);
    return ids;
}

// An output is never written over one of the inputs.
void refuseInput(const std::string &target, const std::set<hgfhost::FileId> &inputs) {
    // The comparison is by file identity, not by spelling, so another path to the same file is
    // caught. A target with no identity passes, as there is nothing there to replace.
    auto id = hgfhost::fileIdOf(target);
    if (id && inputs.count(*id) != 0) throw hgfrender::OutputError(target + ": it is one of the inputs; not replaced");
}

// Runs `write` with the interpreter's lock released; what it could not
// write is an OSError.
template <typename Write>
void writingOutput(Write &&write) {
    // Carries the message out of the block below. A Python exception cannot be raised until the
    // lock is held again, which happens when `release` is destroyed at the end of that block.
    std::string error;
    {
        py::gil_scoped_release release;
        try {
            write();
        } catch (const hgfrender::OutputError &e) {
            // Caught here so that it becomes an OSError; an OutputError that reaches the module's
            // translator becomes a _DocumentError instead. Other exceptions pass through, with the
            // lock taken back as they unwind.
            error = e.what();
        }
    }
    if (!error.empty()) {
        PyErr_SetObject(PyExc_OSError, fsName(error).ptr());
        throw py::error_already_set();
    }
}

py::dict namedFileDict(const hgfpy::NamedFile &f) {
    py::dict d;
    d["name"] = py::bytes(f.name);  // the bytes the chart stored
    d["fate"] = f.fate;
    d["role"] = f.role;
    // An empty string means there is no path, and Python sees it as None; the reason below follows
    // the same rule.
    d["path"] = f.path.empty() ? py::object(py::none()) : py::object(fsName(f.path));
    d["reason"] = f.reason.empty() ? py::object(py::none()) : py::object(fsName(f.reason));
    return d;
}

}  // namespace

PYBIND11_MODULE(_hgfilter, m) {
    m.doc() = "The hgfilter chart filter, its reference host and its renderer.";

    // Static because the translator below captures nothing and is called long after this function
    // has returned.
    static py::exception<hgfpy::DocumentError> documentError(m, "_DocumentError");
    // Turns C++ exceptions that leave a bound function into Python ones. A type not caught here is
    // thrown on out of the lambda, and pybind11 offers it to its other translators.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const hgfpy::DocumentError &e) {
            // A tuple given as the value becomes the exception's args, so Python can read the path
            // and the cause separately.
            py::tuple args = py::make_tuple(fsName(e.path()), fsName(e.cause()));
            PyErr_SetObject(documentError.ptr(), args.ptr());
        } catch (const hgfrender::OutputError &e) {
            PyErr_SetObject(documentError.ptr(), fsName(e.what()).ptr());
        } catch (const hgfhost::HostError &e) {
            // This includes the HostError of filter(), so using the module before load_filter
            // shows up in Python as an OSError.
            PyErr_SetObject(PyExc_OSError, fsName(e.what()).ptr());
        }
    });

    m.def("load_filter", &loadFilter, py::arg("path"));

    // The host's input walk and output plan, for the migration: the same
    // inputs and names as the command's.
    m.def(
        "expand_inputs",
        [](const std::vector<py::object> &operands, bool recursive) {
            // Paths are converted first because that needs the interpreter's lock; the walk over
            // the file system then uses C++ strings alone. The other functions here that release
            // the lock keep the same order.
            std::vector<std::string> paths;
            for (const py::object &o : operands) paths.push_back(fsPath(o));
            hgfhost::InputList list;
            {
                py::gil_scoped_release release;
                list = hgfhost::expandInputs(paths, recursive);
            }
            py::list inputs;
            for (const hgfhost::Input &input : list.inputs) inputs.append(inputDict(input));
            return py::make_tuple(inputs, fsNames(list.problems), fsNames(list.warnings));
        },
        py::arg("operands"), py::arg("recursive") = true);
    m.def(
        "plan_outputs",
        [](const py::list &inputs, const py::object &folder, std::vector<std::string> extensions) {
            std::vector<hgfhost::Input> in;
            for (const py::handle &d : inputs) in.push_back(inputOf(d));
            hgfhost::OutputNaming naming;
            naming.folder = fsPath(folder);
            naming.extensions = std::move(extensions);
            hgfhost::Plan plan;
            {
                py::gil_scoped_release release;
                plan = hgfhost::planOutputs(in, naming);
            }
            py::list planned;
            for (const hgfhost::PlannedInput &p : plan.inputs) {
                // The input's own keys plus folder and stem, the two values that output_path
                // takes.
                py::dict d = inputDict(p.input);
                d["folder"] = fsName(p.folder);
                d["stem"] = fsName(p.stem);
                planned.append(d);
            }
            return py::make_tuple(planned, fsNames(plan.warnings), fsNames(plan.errors));
        },
        py::arg("inputs"), py::arg("folder"), py::arg("extensions"));
    // The command's exit status for a file of this outcome ("clean" 0,
    // "partial" and "damaged" 4, "not a chart" and "failed" 1).
    m.def(
        "exit_status",
        [](const std::string &outcome) {
            // The word is matched against outcomeWord instead of a second table of strings, so the
            // names and the statuses stay in step. A new outcome has to be added to this list to
            // be recognised.
            for (hgfhost::Outcome o : {hgfhost::Outcome::Clean, hgfhost::Outcome::Partial, hgfhost::Outcome::Damaged,
                                       hgfhost::Outcome::NotAChart, hgfhost::Outcome::Failed})
                if (outcome == hgfhost::outcomeWord(o)) return hgfhost::exitStatus(o);
            throw py::value_error("no such outcome: " + outcome);
        },
        py::arg("outcome"));
    m.def("writes_section_files", [](const std::string &extension) { return hgfhost::writesSectionFiles(extension); },
          py::arg("extension"));
    m.def(
        "output_path",
        [](const py::object &folder, const py::object &stem, const std::string &extension, size_t sections,
           uint32_t number) {
            // Just the folder and stem are filled in; the input and the rest of the plan keep
            // their defaults.
            hgfhost::PlannedInput p;
            p.folder = fsPath(folder);
            p.stem = fsPath(stem);
            return fsName(hgfhost::outputPath(p, extension, sections, number));
        },
        py::arg("folder"), py::arg("stem"), py::arg("extension"), py::arg("sections"), py::arg("number"));
    // A descriptor of the input opened for reading, as the read opens it (a
    // file of a walk beneath its tree).
    m.def(
        "open_input",
        [](const py::dict &d) {
            hgfhost::Input input = inputOf(d);
            int fd = -1;
            {
                py::gil_scoped_release release;
                std::unique_ptr<hgfhost::FileStream> stream = hgfhost::openInput(input, {});
                // The stream is destroyed at the end of this block, so the descriptor is taken out
                // of it first. Python receives a bare integer and has to close it.
                fd = stream->takeDescriptor();
            }
            return fd;
        },
        py::arg("input"));
    // Bytes written as the command writes an output (what the name holds
    // decides how: hgfrender/output.h), never over one of `inputs`.
    m.def(
        "write_output",
        [](const py::object &path, const py::bytes &data, const std::vector<py::object> &inputs) {
            const std::string target = fsPath(path);
            const std::set<hgfhost::FileId> ids = fileIdsOf(inputs);
            // A view of the bytes object's own buffer, not a copy. It stays valid with the lock
            // released because the argument holds a reference and bytes cannot change.
            std::string_view bytes = data;
            writingOutput([&] {
                refuseInput(target, ids);
                hgfrender::writeFileAtomically(target, bytes);
            });
        },
        py::arg("path"), py::arg("data"), py::arg("inputs") = std::vector<py::object>{});
    // The same in two steps (hgfrender::stageFileAtomically): the bytes in
    // a hidden temporary beside the output, not yet flushed nor renamed;
    // (temporary, final name) to give place_output once the file system is
    // flushed, or None when it was written straight into (a device).
    m.def(
        "stage_output",
        [](const py::object &path, const py::bytes &data, const std::vector<py::object> &inputs) -> py::object {
            const std::string target = fsPath(path);
            const std::set<hgfhost::FileId> ids = fileIdsOf(inputs);
            std::string_view bytes = data;
            // Declared outside the lambda, which fills it by reference, so that the names can be
            // turned into Python objects once the lock is held again.
            hgfrender::StagedOutput staged;
            writingOutput([&] {
                refuseInput(target, ids);
                staged = hgfrender::stageFileAtomically(target, bytes);
            });
            if (staged.temporary.empty()) return py::none();
            return py::make_tuple(fsName(staged.temporary), fsName(staged.file));
        },
        py::arg("path"), py::arg("data"), py::arg("inputs") = std::vector<py::object>{});
    // A staged output renamed over its final name, never over one of
    // `inputs` (the temporary is then left for the caller to remove).
    m.def(
        "place_output",
        [](const py::object &temporary, const py::object &file, const std::vector<py::object> &inputs) {
            // Temporary name first, then final name, the order of the tuple that stage_output
            // returns.
            hgfrender::StagedOutput staged{fsPath(temporary), fsPath(file)};
            const std::set<hgfhost::FileId> ids = fileIdsOf(inputs);
            writingOutput([&] {
                // Checked again because placing is a separate, later call and the final name may
                // refer to another file by then. The caller must pass the inputs to both steps. A
                // refusal throws before place(), so nothing is renamed.
                refuseInput(staged.file, ids);
                staged.place();
            });
        },
        py::arg("temporary"), py::arg("file"), py::arg("inputs") = std::vector<py::object>{});
    // (size, SHA-256 in hex) of each file, or (None, why it cannot be
    // read), read on up to `threads` threads with the interpreter's lock
    // released: the migration's check of what its workers wrote.
    m.def(
        "file_digests",
        [](const std::vector<py::object> &pathNames, unsigned threads) {
            std::vector<std::string> paths;
            for (const py::object &p : pathNames) paths.push_back(fsPath(p));
            // One slot per path, made before any thread starts. Each index is handed out once, so
            // the threads write to different slots without a lock, and the results keep the order
            // of the paths.
            std::vector<FileDigest> digests(paths.size());
            {
                py::gil_scoped_release release;
                std::atomic<size_t> next{0};
                auto work = [&] {
                    // The atomic increment gives each thread the next untaken path, so a thread
                    // held up by a large file does not delay the rest. A thread stops at the first
                    // index past the end.
                    for (size_t i = next++; i < paths.size(); i = next++) digests[i] = fileDigest(paths[i]);
                };
                std::vector<std::thread> pool;
                // About one thread per 16 paths, the caller included. With 40 paths and 4 threads:
                // min(4, 40/16 + 1 = 3) - 1 = 2 extra. With 10 paths it is 0. Raising threads to
                // at least 1 keeps the subtraction from wrapping below zero.
                const size_t extra = std::min<size_t>(std::max(1u, threads), paths.size() / 16 + 1) - 1;
                for (size_t i = 0; i < extra; ++i) pool.emplace_back(work);
                // The calling thread takes paths too, so the work is done even when no extra
                // thread was started.
                work();
                // All must be joined before digests is read, and before pool goes: destroying a
                // std::thread that is still joinable ends the process.
                for (std::thread &t : pool) t.join();
            }
            py::list out;
            for (const FileDigest &d : digests)
                out.append(d.error.empty() ? py::make_tuple(d.size, d.sha256)
                                           : py::make_tuple(py::none(), fsName(d.error)));
            return out;
        },
        py::arg("paths"), py::arg("threads") = 4);
    m.def("filter_path", [] { return fsName(filterPath()); });
    m.def("versions", [] {
        // What a record of a conversion names as the code that made it.
        py::dict d;
        d["renderer"] = HGF_VERSION;
        // Throws when no library is loaded, so a record of versions cannot be made without a
        // filter; filter_path returns an empty string in that case.
        const hgfhost::FilterLibrary &lib = filter();
        d["filter"] = lib.buildDate() + " " + lib.buildTime();
        return d;
    });
    m.def(
        "identify",
        [](const py::object &pathName, const py::object &treeName,
           const py::object &belowName) -> std::optional<std::string> {
            const std::string path = fsPath(pathName), tree = fsPath(treeName), below = fsPath(belowName);
            std::string name;
            {
                py::gil_scoped_release release;
                // filter() takes libraryMutex after the interpreter's lock is released, so a
                // thread that waits for the mutex here does not hold up Python.
                name = hgfpy::identify(filter(), path, tree, below);
            }
            // An empty name stands for a file that was not identified, and Python gets None for
            // it.
            if (name.empty()) return std::nullopt;
            return name;
        },
        py::arg("path"), py::arg("tree") = py::bytes(), py::arg("below") = py::bytes());
    m.def(
        "open",
        [](const py::object &pathName, const std::vector<py::object> &searchDirNames, const std::string &charset,
           const py::object &treeName, const py::object &belowName) {
            const std::string path = fsPath(pathName), tree = fsPath(treeName), below = fsPath(belowName);
            std::vector<std::string> searchDirs;
            for (const py::object &d : searchDirNames) searchDirs.push_back(fsPath(d));
            std::shared_ptr<const hgfrender::Charset> cs;
            try {
                // Made before the file is read, so that an unknown charset is reported as a
                // ValueError without the cost of a read.
                cs = std::make_shared<const hgfrender::Charset>(charset);
            } catch (const std::invalid_argument &e) {
                throw py::value_error(e.what());
            }
            hgfpy::ReadOptions options;
            options.searchDirs = std::move(searchDirs);
            // The read gets the charset by name, while the object made above goes into the
            // PyDocument for decoding and drawing later.
            options.charset = charset;
            options.tree = tree;
            options.below = below;
            std::shared_ptr<const hgfpy::Document> doc;
            {
                py::gil_scoped_release release;
                // Held as const from here on. The document is not changed after this, which is
                // what lets several threads draw its sections at once with no lock.
                doc = std::make_shared<const hgfpy::Document>(hgfpy::read(filter(), path, options));
            }
            return PyDocument{doc, cs};
        },
        py::arg("path"), py::arg("search_dirs") = std::vector<py::object>{},
        py::arg("charset") = "CP437", py::arg("tree") = py::bytes(), py::arg("below") = py::bytes());

    py::class_<PyDocument>(m, "_Document")
        .def_property_readonly("path", [](const PyDocument &d) { return fsName(d.doc->path); })
        .def_property_readonly("format", [](const PyDocument &d) { return d.doc->format; })
        .def_property_readonly("charset", [](const PyDocument &d) { return d.charset->name(); })
        .def_property_readonly("damaged", [](const PyDocument &d) { return d.doc->damaged; })
        .def_property_readonly("outcome", [](const PyDocument &d) { return d.doc->outcome; })
        .def_property_readonly("section_count", [](const PyDocument &d) { return d.doc->sectionCount; })
        .def_property_readonly("reasons",
                               [](const PyDocument &d) {
                                   py::list out;
                                   for (const auto &r : d.doc->reasons)
                                       out.append(py::make_tuple(r.kind, fsName(r.detail)));
                                   return out;
                               })
        .def_property_readonly("read_calls", [](const PyDocument &d) { return d.doc->readCalls; })
        .def_property_readonly("warnings", [](const PyDocument &d) { return fsNames(d.doc->warnings); })
        .def_property_readonly("named_files",
                               [](const PyDocument &d) {
                                   py::list out;
                                   for (const auto &f : d.doc->named) out.append(namedFileDict(f));
                                   return out;
                               })
        .def_property_readonly("sections",
                               [](const PyDocument &d) {
                                   std::vector<PySection> out;
                                   // Each section gets shares of the same document and charset; no
                                   // chart data is copied. The list is built anew on each access
                                   // to the property.
                                   for (size_t i = 0; i < d.doc->sections.size(); ++i)
                                       out.push_back(PySection{d.doc, d.charset, i});
                                   return out;
                               })
        .def("pdf", [](const PyDocument &d) {
            hgfpy::Output written;
            {
                py::gil_scoped_release release;
                // Bare pointers into doc->sections, valid because the document outlives the call.
                // numbers runs parallel to pages: the entry at one position is the chart number of
                // the page there.
                std::vector<const hgfrender::Section *> pages;
                std::vector<uint32_t> numbers;
                for (const hgfrender::Section &s : d.doc->sections)
                    if (!s.noChart) {
                        pages.push_back(&s);
                        // Uses the stored chart number if there is one, else the index counted
                        // from 1. With two stored numbers, a section of index 2 gets number 3. The
                        // index property of _Section follows the same rule.
                        numbers.push_back(s.index < d.doc->numbers.size() ? d.doc->numbers[s.index] : s.index + 1);
                    }
                // Tested before pages for missing charts are added, so a document with nothing but
                // gaps is an error, not a PDF of notices.
                if (pages.empty())
                    throw hgfpy::DocumentError(d.doc->path, "no chart to convert");
                // As the command's: a page names each chart that cannot be had.
                std::list<hgfrender::Section> gapPages;
                // Must run before pages and numbers are copied into source, so that the outline
                // matches the pages written. gapPages is a list because pages holds pointers, and
                // a list does not move its elements as it grows; it has to live until the PDF is
                // made.
                hgfrender::insertMissingChartPages(pages, numbers, d.doc->gaps, [](uint32_t) { return true; },
                                                   gapPages);
                // Titled, dated and bookmarked as the command's PDF of the file.
                hgfrender::PdfSource source;
                // The file's name without its folders.
                source.base = std::filesystem::path(d.doc->path).filename().string();
                source.date = d.doc->date;
                source.sections = pages;
                source.numbers = numbers;
                written = hgfpy::pdf(pages, *d.charset,
                                     hgfrender::pdfOutline(hgfrender::pdfTitle(source, *d.charset), {&source},
                                                           *d.charset));
            }
            return py::make_tuple(py::bytes(written.bytes), fsNames(written.warnings));
        });

    py::class_<PySection>(m, "_Section")
        .def_property_readonly("index",
                               [](const PySection &s) {
                                   // The chart number as the PDF uses it, not the position in the
                                   // sections list: sections without a chart can make the two
                                   // differ.
                                   const auto &numbers = s.doc->numbers;
                                   const uint32_t i = s.section().index;
                                   return i < numbers.size() ? numbers[i] : i + 1;
                               })
        .def_property_readonly("name", [](const PySection &s) { return s.section().name; })
        .def_property_readonly("section_type", [](const PySection &s) { return s.section().sectionType; })
        .def_property_readonly("no_chart", [](const PySection &s) { return s.section().noChart; })
        .def_property_readonly("truncated", [](const PySection &s) { return s.section().truncated; })
        .def_property_readonly("bounds",
                               [](const PySection &s) {
                                   // The tuple's order is left, bottom, right, top.
                                   hgfrender::ChartBox b = hgfrender::chartBoxOf(s.section());
                                   return py::make_tuple(b.left, b.bottom, b.right, b.top);
                               })
        .def("text_runs",
             [](const PySection &s) {
                 // The entries are collected with the lock released and turned into dicts
                 // afterwards, since creating Python objects needs the lock.
                 std::vector<hgfrender::TextEntry> entries;
                 {
                     py::gil_scoped_release release;
                     entries = hgfrender::sectionText(s.section(), *s.charset);
                 }
                 py::list out;
                 for (const hgfrender::TextEntry &e : entries) {
                     py::dict d;
                     d["kind"] = hgfrender::kindName(e.kind);
                     d["text"] = e.utf8;
                     d["x"] = e.x;
                     d["y"] = e.y;
                     d["align"] = hgfrender::alignName(e.align);
                     d["anchor"] = hgfrender::anchorName(e.anchor);
                     d["height"] = e.height;
                     d["family"] = e.family;
                     d["weight"] = e.weight;
                     d["italic"] = e.italic;
                     d["underline"] = e.underline;
                     d["colour"] = py::make_tuple(e.colour.r, e.colour.g, e.colour.b);
                     out.append(d);
                 }
                 return out;
             })
        .def("raw_items",
             [](const PySection &s) {
                 const hgfrender::Section &sec = s.section();
                 py::list out;
                 for (const hgfrender::ItemRef &item : sec.items) {
                     // Items are decoded again on each call, with the lock held throughout because
                     // Python objects are made along the way. An item with a problem is still
                     // listed, with the fields of its view and the problem's text in last place;
                     // otherwise that place is None.
                     hgfhost::DecodedItem d = hgfhost::decodeItem(item.id, item.size, sec.payload(item));
                     std::string name(hgfhost::itemName(item.id));
                     out.append(py::make_tuple(item.id, name, itemFields(d.view, *s.charset),
                                               d.problem.empty() ? py::object(py::none())
                                                                 : py::object(py::str(d.problem))));
                 }
                 return out;
             })
        .def(
            "svg",
            [](const PySection &s, const py::object &width, double dpi) {
                // Done before the lock is released, because it inspects the Python width object,
                // and so a bad width or dpi fails before any drawing starts.
                hgfrender::OutputOptions o = outputOptions(width, dpi);
                std::string text;
                {
                    py::gil_scoped_release release;
                    text = hgfpy::svg(s.section(), o, *s.charset);
                }
                // Returned as a std::string, which pybind11 decodes as UTF-8 into a str.
                return text;
            },
            py::arg("width") = py::none(), py::arg("dpi") = 96.0)
        .def(
            "png",
            [](const PySection &s, const py::object &width, double dpi) {
                hgfrender::OutputOptions o = outputOptions(width, dpi);
                hgfpy::Output written;
                {
                    py::gil_scoped_release release;
                    written = hgfpy::png(s.section(), o, *s.charset);
                }
                // The image must be wrapped in py::bytes: a plain std::string would be decoded as
                // UTF-8, which fails on PNG data.
                return py::make_tuple(py::bytes(written.bytes), fsNames(written.warnings));
            },
            py::arg("width") = py::none(), py::arg("dpi") = 96.0);
}
