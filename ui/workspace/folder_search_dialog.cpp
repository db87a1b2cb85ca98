/*
 * Builds a search form over the folder's index, turns its fields into one query, and lists the
 * matching samples. query checks every field before anything is searched: an empty field sets no
 * condition, while a bad one writes to the status line, takes the focus and stops the search.
 * search runs the query against the index, turns its exceptions into status text, and rebuilds the
 * result rows. Each row is tagged with its archive and sample index through setSampleRef, for the
 * inherited Play and Open buttons.
 */
#include "folder_search_dialog.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include <cmath>

namespace SBFManager {
namespace {

// A number as the user writes one, in their locale; the C form is taken too.
std::optional<double> readNumber(const QString& text, bool& ok)
{
    // ok is set true on empty input, so a blank field means no bound, not an error; callers look
    // only at ok.
    const QString trimmed = text.trimmed();
    ok = true;
    if (trimmed.isEmpty())
        return std::nullopt;
    // The user's locale is tried first, and the C locale only when that fails.
    double value = QLocale().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    // NaN and infinities are refused, so any bound that is set is a finite number.
    if (!ok || !std::isfinite(value)) {
        ok = false;
        return std::nullopt;
    }
    return value;
}

// An absent value shows as an empty cell, an infinity as a symbol, and anything else with the
// given number of decimals in the user's locale.
QString shownNumber(std::optional<double> value, int decimals)
{
    if (!value)
        return {};
    if (std::isinf(*value))
        return *value < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    return QLocale().toString(*value, 'f', decimals);
}

} // namespace

FolderSearchDialog::FolderSearchDialog(QWidget* parent)
    : SampleRefsDialog(parent)
{
    setObjectName(QStringLiteral("folderSearchDialog"));
    setWindowTitle(tr("Search Folder"));
    label_ = field("searchLabel", tr("Label contains"));
    tag_ = field("searchTag", tr("Tag"));
    durationLow_ = field("searchDurationLow", tr("Shortest duration (s)"));
    durationHigh_ = field("searchDurationHigh", tr("Longest duration (s)"));
    rate_ = field("searchRate", tr("Rate (Hz)"));
    loudnessLow_ = field("searchLoudnessLow", tr("Lowest loudness (LUFS)"));
    loudnessHigh_ = field("searchLoudnessHigh", tr("Highest loudness (LUFS)"));
    peakLow_ = field("searchPeakLow", tr("Lowest peak (dBFS)"));
    peakHigh_ = field("searchPeakHigh", tr("Highest peak (dBFS)"));
    sha256_ = field("searchSha256", tr("SHA-256"));

    // Puts the low and the high edit on one form row, with "to" between them.
    const auto range = [](QLineEdit* low, QLineEdit* high) {
        auto* row = new QHBoxLayout;
        row->addWidget(low);
        row->addWidget(new QLabel(tr("to")));
        row->addWidget(high);
        return row;
    };
    auto* filters = new QFormLayout;
    filters->addRow(tr("&Label contains:"), label_);
    filters->addRow(tr("&Tag:"), tag_);
    filters->addRow(tr("&Duration (s):"), range(durationLow_, durationHigh_));
    filters->addRow(tr("&Rate (Hz):"), rate_);
    filters->addRow(tr("L&oudness (LUFS):"), range(loudnessLow_, loudnessHigh_));
    filters->addRow(tr("P&eak (dBFS):"), range(peakLow_, peakHigh_));
    filters->addRow(tr("&SHA-256:"), sha256_);

    results_->setObjectName(QStringLiteral("searchResults"));
    results_->setAccessibleName(tr("Samples found"));
    results_->setHeaderLabels({tr("Archive"), tr("Index"), tr("Label"), tr("Tag"), tr("Rate"), tr("Channels"),
                               tr("Bits"), tr("Length"), tr("Size"), tr("Peak"), tr("Loudness"), tr("SHA-256")});
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("searchStatus"));
    status_->setTextFormat(Qt::PlainText);
    auto* find = new QPushButton(tr("&Find"));
    find->setObjectName(QStringLiteral("searchFind"));
    find->setDefault(true);
    play_->setObjectName(QStringLiteral("searchPlay"));
    open_->setObjectName(QStringLiteral("searchOpen"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->addButton(find, QDialogButtonBox::ActionRole);
    buttons->addButton(play_, QDialogButtonBox::ActionRole);
    buttons->addButton(open_, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(find, &QPushButton::clicked, this, &FolderSearchDialog::search);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(results_, 1);
    layout->addWidget(status_);
    layout->addWidget(buttons);
    resize(760, 480);
}

// Each edit gets an object name and an accessible name of its own, and a clear button.
QLineEdit* FolderSearchDialog::field(const char* name, const QString& accessibleName)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(accessibleName);
    edit->setClearButtonEnabled(true);
    return edit;
}

std::optional<sbf::workspace::SearchQuery> FolderSearchDialog::query()
{
    sbf::workspace::SearchQuery query;
    // The label is taken as typed, so its spaces are part of what must be contained; the tag is
    // trimmed.
    if (!label_->text().isEmpty())
        query.label = label_->text().toStdString();
    if (!tag_->text().trimmed().isEmpty())
        query.tag = tag_->text().trimmed().toStdString();
    bool ok = true;
    // Returns an empty optional, so query gives no value; the message quotes the text as it was
    // typed.
    const auto bad = [this](QLineEdit* edit) {
        status_->setText(tr("Not a number: %1").arg(edit->text()));
        edit->setFocus();
        return std::nullopt;
    };
    // Pairs each edit with the bound it fills, so that one loop reads all six.
    const std::pair<QLineEdit*, std::optional<double>*> bounds[] = {
        {durationLow_, &query.duration.low}, {durationHigh_, &query.duration.high},
        {loudnessLow_, &query.loudness.low}, {loudnessHigh_, &query.loudness.high},
        {peakLow_, &query.peak.low},         {peakHigh_, &query.peak.high},
    };
    // Read in the table's order; the first bad field stops the loop, and later fields are not
    // read.
    for (const auto& [edit, bound] : bounds) {
        *bound = readNumber(edit->text(), ok);
        if (!ok)
            return bad(edit);
    }
    if (!rate_->text().trimmed().isEmpty()) {
        // The rate must be a whole number above zero in the user's locale: "0" and "44.1" are both
        // refused.
        const uint rate = QLocale().toUInt(rate_->text().trimmed(), &ok);
        if (!ok || rate == 0)
            return bad(rate_);
        query.rate = rate;
    }
    const QString sha = sha256_->text().trimmed();
    if (!sha.isEmpty()) {
        // Exactly 64 hexadecimal digits in either case; the text is passed on as typed, without
        // changing its case.
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
        if (!hex.match(sha).hasMatch()) {
            status_->setText(tr("A SHA-256 is 64 hexadecimal digits."));
            sha256_->setFocus();
            return std::nullopt;
        }
        query.sha256 = sha.toStdString();
    }
    return query;
}

void FolderSearchDialog::search()
{
    // Old results are cleared first, so a refused or failed search leaves the list empty and the
    // status line says why.
    results_->clear();
    if (!indexed_) {
        status_->setText(tr("The folder has no index yet."));
        return;
    }
    const auto asked = query();
    if (!asked)
        return;
    std::vector<sbf::workspace::SampleRecord> found;
    try {
        found = indexed_->index->search(*asked);
    } catch (const std::exception& error) {
        status_->setText(QString::fromLocal8Bit(error.what()));
        return;
    }
    const QLocale locale;
    QList<QTreeWidgetItem*> rows;
    // The rows are built first and then added in one call.
    rows.reserve(static_cast<qsizetype>(found.size()));
    for (const auto& sample : found) {
        auto* row = new QTreeWidgetItem(QStringList{
            QFile::decodeName(sample.archive.c_str()), locale.toString(sample.index),
            QString::fromStdString(sample.label), QString::fromStdString(sample.tag), locale.toString(sample.rate),
            locale.toString(sample.channels), locale.toString(sample.bits), shownNumber(sample.duration, 3),
            locale.toString(sample.size), shownNumber(sample.peak, 1), shownNumber(sample.loudness, 1),
            QString::fromStdString(sample.sha256)});
        // The numeric columns are right-aligned: index, rate, channels, bits, length, size, peak
        // and loudness.
        for (const int column : {1, 4, 5, 6, 7, 8, 9, 10})
            row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        setSampleRef(*row, sample.archive, sample.index);
        rows.push_back(row);
    }
    results_->addTopLevelItems(rows);
    // The first result becomes the current row, so the keyboard starts on it.
    if (!rows.isEmpty())
        results_->setCurrentItem(rows.front());
    // The count is shown for an empty result too, as zero.
    status_->setText(tr("Samples found: %1").arg(locale.toString(static_cast<qulonglong>(found.size()))));
}

} // namespace SBFManager
