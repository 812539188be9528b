#include "output_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

namespace hgfcli {

namespace fs = std::filesystem;

namespace {

// True when `stem` is `base` followed by -N: a name the sections of a file
// named `base` take.
bool isSectionName(const std::string &stem, const std::string &base) {
    if (stem.size() < base.size() + 2 || stem.compare(0, base.size(), base) != 0 || stem[base.size()] != '-')
        return false;
    return std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(base.size()) + 1, stem.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

fs::path absoluteOf(const std::string &path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return (ec ? fs::path(path) : p).lexically_normal();
}

// The deepest folder holding every path.
fs::path commonFolder(const std::vector<fs::path> &paths) {
    fs::path common = paths.front().parent_path();
    for (const fs::path &p : paths) {
        fs::path folder = p.parent_path();
        fs::path shared;
        auto a = common.begin(), b = folder.begin();
        for (; a != common.end() && b != folder.end() && *a == *b; ++a, ++b) shared /= *a;
        common = shared;
    }
    return common;
}

}  // namespace

std::variant<OutputTarget, std::string> outputTargetOf(const std::string &output) {
    OutputTarget target;
    if (output.empty()) return target;
    if (output == "-") {
        target.kind = OutputKind::StandardOutput;
        return target;
    }
    target.path = output;
    std::error_code ec;
    fs::path p(output);
    if (output.back() == '/' || fs::is_directory(p, ec) || !p.has_extension()) {
        target.kind = OutputKind::Folder;
        return target;
    }
    target.format = hgfrender::formatFromName(p.extension().string());
    if (!target.format)
        return "-o " + output + ": " + p.extension().string() +
               " is not an output format (give a name ending in .svg, .png or .pdf, or a folder)";
    target.kind = OutputKind::File;
    return target;
}

std::optional<FileId> fileIdOf(const std::string &path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

std::string outputPath(const PlannedInput &planned, hgfrender::Format format, size_t sectionsInFile,
                       uint32_t sectionNumber) {
    std::string ext = std::string(".") + hgfrender::formatExtension(format);
    std::string name = planned.stem;
    if (format != hgfrender::Format::Pdf && sectionsInFile > 1) name.append("-").append(std::to_string(sectionNumber));
    return (fs::path(planned.folder) / (name + ext)).string();
}

Plan planOutputs(const std::vector<Input> &inputs, const OutputTarget &target, hgfrender::Format format) {
    Plan plan;
    // A file named twice on the command line is converted once; names
    // found in folders (a link to a file of the tree) are all converted.
    std::set<FileId> named;
    for (const Input &input : inputs) {
        if (!input.standardInput) {
            if (std::optional<FileId> id = fileIdOf(input.path)) {
                plan.inputIds.insert(*id);
                if (input.named && !named.insert(*id).second) {
                    plan.warnings.push_back("warning: " + input.path + ": given more than once, converted once");
                    continue;
                }
            }
        }
        PlannedInput planned{input, "", ""};
        fs::path p(input.path);
        if (input.standardInput && input.path == "-") p = "stdin";
        planned.stem = p.stem().string();
        if (target.kind == OutputKind::Folder) {
            fs::path folder(target.path);
            if (!input.root.empty()) folder /= p.lexically_relative(input.root).parent_path();
            planned.folder = folder.lexically_normal().string();
        } else {
            planned.folder = p.parent_path().string();
        }
        plan.inputs.push_back(std::move(planned));
    }

    // The same file name from several folders into one: each keeps its
    // path below the folder that holds them all.
    std::map<std::pair<std::string, std::string>, std::vector<size_t>> byName;
    for (size_t i = 0; i < plan.inputs.size(); ++i) {
        const PlannedInput &pi = plan.inputs[i];
        byName[{pi.folder, fs::path(pi.input.path).filename().string()}].push_back(i);
    }
    for (const auto &[key, group] : byName) {
        if (group.size() < 2) continue;
        std::vector<fs::path> paths;
        for (size_t i : group) paths.push_back(absoluteOf(plan.inputs[i].input.path));
        fs::path common = commonFolder(paths);
        for (size_t k = 0; k < group.size(); ++k) {
            PlannedInput &pi = plan.inputs[group[k]];
            pi.folder = (fs::path(key.first) / paths[k].parent_path().lexically_relative(common))
                            .lexically_normal().string();
        }
    }

    // In one folder, equal stems, or a stem that another file's sections
    // would take: those files keep their whole names.
    std::map<std::string, std::vector<size_t>> byFolder;
    for (size_t i = 0; i < plan.inputs.size(); ++i) byFolder[plan.inputs[i].folder].push_back(i);
    std::vector<bool> whole(plan.inputs.size(), false);
    for (const auto &[folder, members] : byFolder) {
        for (size_t a : members) {
            for (size_t b : members) {
                if (a == b) continue;
                const std::string &sa = plan.inputs[a].stem, &sb = plan.inputs[b].stem;
                if (sa == sb || (format != hgfrender::Format::Pdf && isSectionName(sa, sb)))
                    whole[a] = whole[b] = true;
            }
        }
    }
    for (size_t i = 0; i < plan.inputs.size(); ++i) {
        PlannedInput &pi = plan.inputs[i];
        if (whole[i]) pi.stem = pi.input.path == "-" ? "stdin" : fs::path(pi.input.path).filename().string();
    }

    // What still clashes, or would replace an input, is an error.
    std::map<std::pair<std::string, std::string>, const PlannedInput *> taken;
    for (const PlannedInput &pi : plan.inputs) {
        auto [it, fresh] = taken.emplace(std::make_pair(pi.folder, pi.stem), &pi);
        if (!fresh)
            plan.errors.push_back("error: " + it->second->input.path + " and " + pi.input.path +
                                  " would both be written as " + outputPath(pi, format, 1, 1));
        std::string single = outputPath(pi, format, 1, 1);
        std::optional<FileId> id = fileIdOf(single);
        if (id && plan.inputIds.count(*id) != 0)
            plan.errors.push_back("error: " + single + ": the output of " + shownName(pi.input) +
                                  " would replace an input (give -o)");
    }
    return plan;
}

}  // namespace hgfcli
