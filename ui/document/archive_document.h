#pragma once
// The archive the editor shows and everything that belongs to it: its rows'
// labels, the sample that is current, the undo stack, the file it came from
// and that file's state on disk. The list, the waveform pane and the title
// follow its signals; only the undo commands change its samples.
#include "file_stamp.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QUndoStack;

namespace sbf {
class SbfArchive;
class sbffile;
struct SampleEntry;
}

namespace SBFManager {

class Prompts;

class ArchiveDocument : public QObject {
    Q_OBJECT

public:
    // file: the archive together with its player; prompts ask before a save
    // over a file another program changed and report failures.
    ArchiveDocument(std::unique_ptr<sbf::sbffile> file, Prompts& prompts, QObject* parent = nullptr);
    ~ArchiveDocument() override;

    // The archive the rows show. What plays its samples is its player, the
    // one place that sound comes from.
    sbf::SbfArchive& archive() { return *archive_; }
    const sbf::SbfArchive& archive() const { return *archive_; }
    sbf::sbffile& player() { return *file_; }
    const sbf::sbffile& player() const { return *file_; }
    // Puts another archive in place of this one (tests); null releases it.
    void setArchive(std::unique_ptr<sbf::sbffile> file);
    QUndoStack* undoStack() const { return undoStack_; }

    std::uint32_t sampleCount() const;
    const std::vector<std::uint32_t>& labels() const { return labels_; }
    std::uint32_t label(std::uint32_t row) const { return labels_.at(row); }

    // The sample the user works on: the focused row.
    std::optional<std::uint32_t> current() const { return current_; }
    void setCurrent(std::optional<std::uint32_t> row);

    // The window's title without the modified mark: "SBF Manager" until an
    // archive is opened or rebuilt, then its name and the sample count.
    QString title() const;
    // The file opened or saved last, where Save writes; empty for none.
    QString documentPath() const { return documentPath_; }
    // The name the unsaved-changes question gives: the file's, else the one
    // the title shows (a rebuilt folder, a file that failed to load), else
    // "Untitled".
    QString shownName() const;
    // The folder of the file opened or saved last, empty for none.
    QString folder() const { return folder_; }
    bool isModified() const;
    // An edit is under way: the rows and the view's selection may not agree yet.
    bool isEditing() const { return editing_ != 0; }
    // The file last opened, as it was on disk then (what "the edits since it
    // was opened" are measured against); nullopt after New or a failed load.
    struct OpenedFile {
        std::string path;
        sbf::FileStamp stamp;
    };
    const std::optional<OpenedFile>& openedFile() const { return opened_; }
    // The file opened or saved last and its state on disk then (nullopt
    // when it was not there); an empty path for none.
    const std::string& diskPath() const { return stampedPath_; }
    const std::optional<sbf::FileStamp>& diskStamp() const { return diskStamp_; }

    // New: no samples, no file, nothing to undo.
    void clear();
    // Loads the file (reporting a failure with its name and the reason);
    // false when it did not load. A file that holds bytes but not one sample
    // is refused: it is no archive.
    bool load(const QString& path);
    // Opens the recovery copy at copyPath as the archive at originalPath
    // (empty for one never saved) with its edits unsaved; originalPath's
    // state on disk is taken as stamp, what it was when the edits began.
    // The rows take labels when there is one for each, else their positions.
    bool loadRecovered(const QString& copyPath, const QString& originalPath,
                       const std::optional<sbf::FileStamp>& stamp, const std::vector<std::uint32_t>& labels);
    // Writes the archive to path. A file that another program changed since
    // it was opened or last saved is overwritten only when the user agrees.
    bool save(const QString& path);

    // The edits the undo commands make; each leaves current as given.
    // Samples in at index, every row labelled by position again.
    void insertSamples(std::uint32_t index, std::vector<sbf::SampleEntry>&& entries,
                       std::optional<std::uint32_t> currentAfter);
    // The reverse: count samples out from index, the rows labelled as given.
    std::vector<sbf::SampleEntry> takeSamples(std::uint32_t index, std::uint32_t count,
                                              std::vector<std::uint32_t> labels,
                                              std::optional<std::uint32_t> currentAfter);
    // Sets of rows (ascending, each once), each edit one signal to the list
    // however many rows it touches (archive_document_rows.cpp). selectedAfter:
    // the rows the view selects once the edit is whole, current among them.
    // The rows out, their labels carried along; returns their entries in order.
    std::vector<sbf::SampleEntry> removeRows(const std::vector<std::uint32_t>& rows,
                                             std::optional<std::uint32_t> currentAfter,
                                             const std::vector<std::uint32_t>& selectedAfter);
    // The reverse: entries[k] back in as row rows[k] of the list after, labelled labels[k].
    void insertRows(const std::vector<std::uint32_t>& rows, std::vector<sbf::SampleEntry>&& entries,
                    const std::vector<std::uint32_t>& labels, std::optional<std::uint32_t> currentAfter,
                    const std::vector<std::uint32_t>& selectedAfter);
    // Each run of rows one place up (or down), the row it passes going to
    // its other end; the first row cannot go up, nor the last down.
    void moveRows(const std::vector<std::uint32_t>& rows, bool up, std::optional<std::uint32_t> currentAfter,
                  const std::vector<std::uint32_t>& selectedAfter);
    // Puts entry in place of the row's sample, labelled as given; returns the old one.
    sbf::SampleEntry replaceRow(std::uint32_t row, sbf::SampleEntry&& entry, std::uint32_t label);
    // Every row at once: rearrange gets the samples held now and leaves the
    // new list in their place (it must not throw); the rows labelled as given.
    void rearrangeRows(const std::function<void(std::vector<sbf::SampleEntry>&)>& rearrange,
                       std::vector<std::uint32_t> labels, std::optional<std::uint32_t> currentAfter);

    // What the document shows of one archive, traded whole by a rebuild.
    struct Shown {
        std::shared_ptr<sbf::SbfArchive> archive;
        std::vector<std::uint32_t> labels;
        std::optional<std::uint32_t> current;
        QString titleName;
        QString documentPath;
    };
    // Exchanges the shown archive with held; the disk stamp stays, as it
    // describes the file last read or written, which a trade does not touch.
    void trade(Shown& held);

signals:
    // Pairs around each change of the rows, as a Qt model needs them.
    void rowsAboutToBeReset();
    void rowsReset();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted();
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved();
    // Cells other than the label may read differently (offsets, a replaced row).
    void cellsChanged();
    // Only the rows first..last read differently: rows that traded places.
    void rowsChanged(int first, int last);
    // An edit leaves these rows selected (ascending); sent before currentChanged.
    void rowsSelected(const std::vector<std::uint32_t>& rows);
    // The current sample or its audio changed; sent once each edit is whole.
    void currentChanged();
    void titleChanged();
    void modifiedChanged(bool modified);
    void folderChanged(const QString& folder);
    // A file was opened or saved under this path (Open Recent).
    void fileUsed(const QString& path);

private:
    // Labels every row by its position.
    void relabel();
    void editDone(std::optional<std::uint32_t> currentAfter);
    // As above for an edit that changed only the rows first..last and
    // leaves selected the rows given.
    void rowsEdited(int first, int last, std::optional<std::uint32_t> currentAfter,
                    const std::vector<std::uint32_t>& selectedAfter);
    void startAfresh(const QString& path, const QString& titleName);
    // Opens path as the archive from its headers alone.
    std::int32_t loadHeaders(const QString& path);
    void rememberDiskState(const std::string& path);
    bool mayOverwrite(const std::string& path);
    void setFilePath(const QString& path);

    std::unique_ptr<sbf::sbffile> file_;
    // file_ as the archive alone.
    sbf::SbfArchive* archive_ = nullptr;
    Prompts& prompts_;
    QUndoStack* undoStack_;
    std::vector<std::uint32_t> labels_;
    std::optional<std::uint32_t> current_;
    QString titleName_;
    QString documentPath_;
    QString folder_;
    // The archive file as it was when opened or last saved.
    std::string stampedPath_;
    std::optional<sbf::FileStamp> diskStamp_;
    std::optional<OpenedFile> opened_;
    // The name of the file the blocks not yet read are left in.
    QString blocksFrom_;
    // While an edit is under way the rows and the archive may disagree; the
    // view's own moves of its focus then say nothing about the current sample.
    int editing_ = 0;
};

} // namespace SBFManager
