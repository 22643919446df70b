/*
 * Walks registry subtrees to export them, applies the steps of a regedit file, and deletes keys
 * with all below them. An export goes depth first: a key's heading, its values, then its subkeys
 * in turn. An import runs its steps through one StepWriter inside one RegWriteScope, where a
 * CreateKey step picks the key that the value steps after it act on. Results are registry error
 * codes; problem adds words for some failures, and is left alone for others.
 */
#include "regfile/RegTree.h"

#include <vector>

#include "regfile/OpenKey.h"
#include "regfile/RegFileReader.h"
#include "registry/Hive.h"
#include "registry/RegWriteScope.h"

namespace regfile {

namespace {

// Gathers the names before the caller opens any subkey. The length goes in as the buffer's size
// and comes back as the name's, so it is set anew for each call.
LONG SubkeyNames(HKEY key, std::vector<std::string>& names) {
    names.clear();
    for (DWORD index = 0;; ++index) {
        char name[kMaxKeyNameLength + 1];
        DWORD length = sizeof(name);
        LONG code = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (code == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (code != ERROR_SUCCESS) return code;
        names.emplace_back(name, length);
    }
}

// Sizes both buffers once, from the longest name and data the key reports; the name gets one more
// for its NUL, which that length leaves out.
LONG WriteValues(HKEY key, const std::string& shownName, RegFileWriter& file,
                 std::string& problem) {
    DWORD longestName = 0, longestData = 0;
    if (LONG code = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, &longestName, &longestData, nullptr, nullptr);
        code != ERROR_SUCCESS)
        return code;
    std::string name(longestName + 1, '\0');
    std::string data(longestData, '\0');
    for (DWORD index = 0;; ++index) {
        // Both sizes are overwritten by the call with those of the value found; left as they were,
        // a short value would shrink the room for the next.
        DWORD nameLength = longestName + 1, size = longestData, type = 0;
        LONG code = RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type,
                                  reinterpret_cast<LPBYTE>(data.data()), &size);
        if (code == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (code != ERROR_SUCCESS) return code;
        std::string_view valueName(name.data(), nameLength);
        // Refused while exporting, so that no file is made that the reader would turn down later.
        if (size > RegFileReader::kMaxValueSize) {
            problem = "the value \"" + std::string(valueName) + "\" of " + shownName +
                      " holds over 16 MiB, more than an import takes";
            return ERROR_INVALID_PARAMETER;
        }
        if (!file.Value(valueName, type, std::string_view(data.data(), size))) {
            problem = "the value \"" + std::string(valueName) + "\" of " + shownName +
                      " cannot be written: it is not UTF-8 text, or its name spans lines";
            return ERROR_INVALID_PARAMETER;
        }
    }
}

// Writes the heading before the values, since values in a regedit file belong to the last heading
// above them. On failure, what was already handed to the writer stays there.
LONG ExportKey(HKEY key, const std::string& shownName, RegFileWriter& file, std::string& problem) {
    if (!file.Key(shownName)) {
        problem = "the key " + shownName +
                  " cannot be written: its name is not UTF-8 text, or spans lines";
        return ERROR_INVALID_PARAMETER;
    }
    if (LONG code = WriteValues(key, shownName, file, problem); code != ERROR_SUCCESS) return code;
    std::vector<std::string> names;
    if (LONG code = SubkeyNames(key, names); code != ERROR_SUCCESS) return code;
    for (const std::string& name : names) {
        OpenKey subkey;
        // Opened by its own name relative to the parent; shownName only grows alongside, for the
        // file and the messages.
        if (LONG code = subkey.Open(key, name.c_str(), KEY_READ); code != ERROR_SUCCESS)
            return code;
        if (LONG code = ExportKey(subkey, shownName + "\\" + name, file, problem);
            code != ERROR_SUCCESS)
            return code;
    }
    return ERROR_SUCCESS;
}

}  // namespace

// The keys along the path to the one a file step is at, open: the next key is reached
// from the nearest of them instead of from the root.
class StepWriter::KeyTrail {
public:
    // Drops the open keys that do not hold path, then creates what is left below the last one.
    // With A and A\B open, A\C drops A\B and creates C under A. Paths are compared folded, so
    // spelling in another case reaches the same key. The handle given out belongs to the trail and
    // lasts until its entry is dropped.
    LONG Reach(const std::string& path, HKEY& key) {
        const std::string fold = registry::FoldName(path);
        while (!trail_.empty() && !Within(fold, trail_.back().fold)) trail_.pop_back();
        if (!trail_.empty() && trail_.back().fold.size() == fold.size()) {
            key = trail_.back().key;
            return ERROR_SUCCESS;
        }
        // Skips the known part and its backslash: with A\B open, A\B\C is created from offset 4,
        // as C. The length is that of the folded text but is used on path itself, so folding has
        // to keep lengths.
        const size_t known = trail_.empty() ? 0 : trail_.back().fold.size() + 1;
        Step next{fold, OpenKey()};
        if (LONG code = next.key.Create(trail_.empty() ? HKEY_LOCAL_MACHINE : trail_.back().key,
                                        path.c_str() + known);
            code != ERROR_SUCCESS)
            return code;
        // Added only once the key is open; a failed Create leaves no entry behind.
        trail_.push_back(std::move(next));
        key = trail_.back().key;
        return ERROR_SUCCESS;
    }
    void Clear() { trail_.clear(); }

private:
    // The character after the shared part must be a backslash, or A\BC would pass as lying within
    // A\B.
    static bool Within(const std::string& path, const std::string& above) {
        return path.compare(0, above.size(), above) == 0 &&
               (path.size() == above.size() || path[above.size()] == '\\');
    }
    struct Step {
        std::string fold;
        OpenKey key;
    };
    // Outermost first, each entry within the one before it.
    std::vector<Step> trail_;
};

StepWriter::StepWriter() : trail_(std::make_unique<KeyTrail>()) {}
// Defined here, where KeyTrail is complete, as unique_ptr needs to delete it.
StepWriter::~StepWriter() = default;

// current_ is borrowed from the trail, so it is cleared along with it.
void StepWriter::Close() {
    trail_->Clear();
    current_ = nullptr;
}

// Value steps go to current_ and do not look at key, so a CreateKey step for their key must come
// before them, and again after any DeleteKey, which leaves current_ null.
LONG StepWriter::Write(const RegOperation& step, const std::string& key) {
    switch (step.kind) {
        case RegOperation::Kind::CreateKey:
            return trail_->Reach(key, current_);
        case RegOperation::Kind::DeleteKey:
            // Handles below the key would outlive it.
            Close();
            return DeleteTree(HKEY_LOCAL_MACHINE, key.c_str());
        case RegOperation::Kind::SetValue:
            return RegSetValueExA(current_, step.name.c_str(), 0, step.type,
                                  reinterpret_cast<const BYTE*>(step.data.data()),
                                  static_cast<DWORD>(step.data.size()));
        case RegOperation::Kind::DeleteValue: {
            LONG code = RegDeleteValueA(current_, step.name.c_str());
            // A value already absent is what the step asked for.
            return code == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : code;
        }
    }
    return ERROR_INVALID_PARAMETER;
}

// Reads from path but heads the file's keys with shownName. When the key itself cannot be opened,
// only the code says so.
LONG ExportTree(const std::string& path, const std::string& shownName, RegFileWriter& file,
                std::string& problem) {
    OpenKey key;
    if (LONG code = key.Open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ); code != ERROR_SUCCESS)
        return code;
    return ExportKey(key, shownName, file, problem);
}

LONG ApplyOperations(const RegFileContent& content, const Progress& progress,
                     std::string& problem) {
    const std::vector<RegOperation>& operations = content.operations;
    // Declared before the writer, so that on any way out the writer's keys are destroyed before
    // the scope.
    RegWriteScope scope;
    if (LONG code = scope.Begun(); code != ERROR_SUCCESS) {
        problem = "the database could not be opened for writing";
        return code;
    }
    StepWriter writer;
    for (size_t i = 0; i < operations.size(); ++i) {
        const RegOperation& step = operations[i];
        if (LONG code = writer.Write(step, content.KeyOf(step)); code != ERROR_SUCCESS) {
            // The keys are closed before the scope ends, here as on success.
            writer.Close();
            problem = "line " + std::to_string(step.line) + " could not be written";
            if (scope.Cancel() != ERROR_SUCCESS)
                problem += ", and what came before it could not be taken back";
            return code;
        }
        // 3000 steps report at 1024 and 2048; the last report, 3000, waits until the commit has
        // succeeded.
        if (progress && (i + 1) % 1024 == 0) progress(i + 1, operations.size());
    }
    writer.Close();
    if (LONG code = scope.End(); code != ERROR_SUCCESS) {
        problem = "the database could not be written";
        return code;
    }
    if (progress) progress(operations.size(), operations.size());
    return ERROR_SUCCESS;
}

// Empties the key from the bottom up, then deletes it by name from base. It has no undo of its
// own: a failure midway leaves the subkeys already deleted gone, unless the caller's scope takes
// them back.
LONG DeleteTree(HKEY base, const char* path) {
    OpenKey key;
    LONG code = key.Open(base, path, DELETE | KEY_ENUMERATE_SUB_KEYS);
    if (code == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (code != ERROR_SUCCESS) return code;
    for (;;) {
        char name[kMaxKeyNameLength + 1];
        DWORD length = sizeof(name);
        // Index 0 each time: deleting a subkey moves the next into its place, and a rising index
        // would skip every other one.
        code = RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (code == ERROR_NO_MORE_ITEMS) break;
        if (code != ERROR_SUCCESS) return code;
        // Must return here; going on would meet the same subkey at index 0 again.
        if (LONG inner = DeleteTree(key, name); inner != ERROR_SUCCESS) return inner;
    }
    // Lets go of the handle before the key it refers to is deleted.
    key = OpenKey();
    return RegDeleteKeyA(base, path);
}

}  // namespace regfile
