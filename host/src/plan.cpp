/*
 * Decides the folder and stem under which each input's output is written, before anything is
 * written. planOutputs first drops repeated operands, then separates equal file names sent to one
 * folder, then gives whole file names to stems that clash, and last reports what still collides or
 * would overwrite an input. The order matters, since each step works on the folders and stems left
 * by the one before. Files are compared by device and inode, so different spellings of a path
 * count as one file.
 */
#include "hgfhost/plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace hgfhost {

namespace fs = std::filesystem;

namespace {

// The name `stem` would have if it were section N of a file named base:
// base when stem is base-N, else nothing.
std::optional<std::string_view> sectionBase(std::string_view stem) {
    // Only the last dash counts: "a-1-2" gives "a-1", while "a-" and "a-x" give nothing.
    const size_t dash = stem.rfind('-');
    if (dash == std::string_view::npos || dash + 1 == stem.size()) return std::nullopt;
    for (size_t i = dash + 1; i < stem.size(); ++i)
        if (stem[i] < '0' || stem[i] > '9') return std::nullopt;
    return stem.substr(0, dash);
}

fs::path absoluteOf(const std::string &path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    // The path is normalized as text only, so links are not resolved and the file need not exist.
    // If no absolute path can be made, the given one is used.
    return (ec ? fs::path(path) : p).lexically_normal();
}

// The deepest folder holding every path.
fs::path commonFolder(const std::vector<fs::path> &paths) {
    // Needs at least one path. Folders are compared by whole parts, so "/x/a/f" and "/x/ab/g"
    // share "/x", not "/x/a".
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

// Keeps the extension, which is what tells apart two files with the same stem.
std::string wholeName(const Input &input) {
    return input.path == "-" ? std::string("stdin") : fs::path(input.path).filename().string();
}

}  // namespace

std::optional<FileId> fileIdOf(const std::string &path) {
    struct stat info {};
    // stat follows links, so a link and its target get the same id. A path that does not exist has
    // none.
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

void addNamedInputs(const FileReport &report, std::set<FileId> &ids) {
    for (const SiblingEvent &event : report.namedFiles)
        if (event.outcome == SiblingOutcome::Opened)
            if (std::optional<FileId> id = fileIdOf(event.path)) ids.insert(*id);
}

bool writesSectionFiles(std::string_view extension) { return extension != "pdf"; }

std::string outputPath(const PlannedInput &planned, std::string_view extension, size_t sectionsInFile,
                       uint32_t sectionNumber) {
    std::string name = planned.stem;
    // The number is added only when a file has several sections: section 2 of "tune" is
    // "tune-2.svg", but a lone section is "tune.svg". A pdf never gets one.
    if (writesSectionFiles(extension) && sectionsInFile > 1)
        name.append("-").append(std::to_string(sectionNumber));
    name.append(".").append(extension);
    return (fs::path(planned.folder) / name).string();
}

Plan planOutputs(const std::vector<Input> &inputs, const OutputNaming &naming) {
    Plan plan;
    // A file named twice as an operand is converted once; names found in
    // folders (a link to a file of the tree) are all converted.
    std::set<FileId> named;
    for (const Input &input : inputs) {
        // Standard input has no id here, so it is neither dropped as a repeat nor protected as an
        // input.
        if (!input.standardInput) {
            if (std::optional<FileId> id = fileIdOf(input.path)) {
                // Recorded before the repeat check and for files found in folders too, as the last
                // loop must guard them all.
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
        if (!naming.folder.empty()) {
            fs::path folder(naming.folder);
            const fs::path below = fs::path(input.below).parent_path();
            // A file from a folder operand keeps its subfolder: "sub/t.x" below the operand goes
            // to "out/sub" when the output folder is "out".
            if (!input.root.empty() && !below.empty()) folder /= below;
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
            // For example, "/x/a/t.x" and "/x/b/t.x" both bound for "out" have "/x" in common and
            // go to "out/a" and "out/b".
            pi.folder = (fs::path(key.first) / paths[k].parent_path().lexically_relative(common))
                            .lexically_normal().string();
        }
    }

    // In one folder, equal stems, or a stem that another file's sections
    // would take (STEM-N beside STEM): those files keep their whole names.
    std::map<std::pair<std::string_view, std::string_view>, std::vector<size_t>> byStem;
    // The keys are views into the strings of plan.inputs, so no folder or stem may change while
    // byStem is in use. That is why the clashes are only marked in whole and the stems replaced in
    // a loop afterwards.
    for (size_t i = 0; i < plan.inputs.size(); ++i) byStem[{plan.inputs[i].folder, plan.inputs[i].stem}].push_back(i);
    std::vector<bool> whole(plan.inputs.size(), false);
    for (const auto &[key, members] : byStem) {
        if (members.size() > 1)
            for (size_t i : members) whole[i] = true;
        // Without an extension that writes section files, no "-N" names are made, and only equal
        // stems can clash.
        if (std::none_of(naming.extensions.begin(), naming.extensions.end(),
                         [](const std::string &e) { return writesSectionFiles(e); }))
            continue;
        std::optional<std::string_view> base = sectionBase(key.second);
        if (!base) continue;
        auto owner = byStem.find({key.first, *base});
        if (owner == byStem.end()) continue;
        // Both sides are marked: "song.x" and "song-2.x" in one folder become "song.x.svg" and
        // "song-2.x.svg", so section 2 of the first, "song.x-2.svg", is distinct from the second.
        for (size_t i : members) whole[i] = true;
        for (size_t i : owner->second) whole[i] = true;
    }
    for (size_t i = 0; i < plan.inputs.size(); ++i)
        if (whole[i]) plan.inputs[i].stem = wholeName(plan.inputs[i].input);

    // What still clashes, or would replace an input, is an error.
    const std::string_view first = naming.extensions.empty() ? std::string_view("svg") : naming.extensions.front();
    std::map<std::pair<std::string, std::string>, const PlannedInput *> taken;
    for (const PlannedInput &pi : plan.inputs) {
        // emplace keeps the first holder of a name, so each later clash is reported against that
        // one.
        auto [it, fresh] = taken.emplace(std::make_pair(pi.folder, pi.stem), &pi);
        if (!fresh)
            plan.errors.push_back("error: " + it->second->input.path + " and " + pi.input.path +
                                  " would both be written as " + outputPath(pi, first, 1, 1));
        for (const std::string &extension : naming.extensions) {
            std::string single = outputPath(pi, extension, 1, 1);
            // An output not there yet has no id and passes. One that exists is compared by
            // identity, so a link leading to an input is caught too.
            std::optional<FileId> id = fileIdOf(single);
            if (id && plan.inputIds.count(*id) != 0)
                plan.errors.push_back("error: " + single + ": the output of " + shownName(pi.input) +
                                      " would replace an input (give -o)");
        }
    }
    return plan;
}

}  // namespace hgfhost
