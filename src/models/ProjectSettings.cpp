/*
 * Reads and writes the XML project file and derives the edit's defaults from the media's metadata.
 * Saving builds a complete DOM document from the meta element, the stitching and the timeline,
 * then puts it in place through QSaveFile. Loading takes all bytes, streams them once to shorten
 * overlong lists, parses the result, compares versions and hands the root's children to the
 * models. The list limit comes from the recording's capacity, which rests on the frame rate and
 * duration stored by setSource, so setSource has to run before deserialize for the clip's bounds
 * to apply. Values noted as replaced on the way end up in replacedValues_.
 */
#include "models/ProjectSettings.h"

#include <QBuffer>
#include <QDateTime>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <queue>
#include <vector>

#include "llog/llog.h"
#include "models/ProjectFileValues.h"
#include "utilities/AppVersion.h"
#include "utilities/helpers.h"
#include "utilities/metadata_cache.h"

namespace studio {

namespace {

constexpr char kAppName[] = "Velmora Studio";

// The first keyframe of a bullet-time video.
constexpr float kBulletTimeDistance = 0.8125f;
constexpr double kBulletTimeFov = 1.0421360731124878;

// QDom nodes are handles to shared data, so attributes set on the returned element after the
// append still land in the document.
QDomElement appendElement(QDomDocument& document, QDomNode& parent, const QString& tag) {
    QDomElement element = document.createElement(tag);
    parent.appendChild(element);
    return element;
}

// What a cut of the document's text left out.
struct LeftOut {
    int keyframes = 0;
    int transitions = 0;
};

// The document's text with each keyframe list cut to the `capacity` keyframes a reading can keep
// (the earliest: a later one would lie past the clip's end once each has a frame of its own), and
// each transition list to as many transitions, so that a file's claims cost no more than the clip
// can hold. Empty when nothing was cut, or when the text does not parse: the reader then takes
// the text as it is. `refused` tells a text that declares entities, or whose prolog (where they
// are declared) does not parse: no project file holds either, and the document reader would
// expand what this reader never saw, nested empty ones for minutes. Nothing is read past them.
QByteArray withListsCut(const QByteArray& bytes, int capacity, LeftOut* leftOut, bool* refused) {
    *leftOut = LeftOut();
    *refused = false;
    // Separates two kinds of error: one before the root's start tag refuses the text, one after it
    // only ends the cut, and the unchanged text then goes to setContent.
    bool rootSeen = false;
    QXmlStreamReader reader(bytes);
    // The setContent call in deserialize asks for no namespace processing either. With it on, an
    // undeclared prefix would be an error here and end the cut.
    reader.setNamespaceProcessing(false);
    QByteArray cut;
    QBuffer out(&cut);
    out.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&out);
    QVector<QString> open;  // the open elements' names
    // Returns 1 inside a keyframes list, 2 inside a transitions list and 0 elsewhere. The list
    // must sit exactly at root/timeline/recording; the root's own name is not checked.
    const auto listOpen = [&]() -> int {
        if (open.size() != 4 || open[1] != QLatin1String("timeline") || open[2] != QLatin1String("recording"))
            return 0;
        return open[3] == QLatin1String("keyframes") ? 1 : open[3] == QLatin1String("transitions") ? 2 : 0;
    };
    // The kept entries of the list being read, the latest keyframe (or the last transition) on top.
    struct Kept {
        int64_t time;
        int place;
        QByteArray text;
        // Equal times are ranked by place, so of two keyframes at the same time the one listed
        // later is the first to go.
        bool operator<(const Kept& other) const { return time != other.time ? time < other.time : place < other.place; }
    };
    // The top is the largest entry, the one to give up when an earlier one arrives. With capacity
    // 3 and times 0, 40, 80, 20, the 20 pushes out the 80, and memory never holds more than three
    // entries.
    std::priority_queue<Kept> kept;
    int place = 0;
    bool stopped = false;  // at a node the reader stops at: what follows in the list is never read
    // Counts the open elements of an entry being passed over. The entry's start tag sets it to 1,
    // a child raises it to 2, and the entry's own end tag brings it back to 0, where reading goes
    // on.
    int skipDepth = 0;
    // Writes the kept entries in their places in the file, not in heap order, and empties the
    // queue for the next list. The entries go straight to the buffer past the writer, so the start
    // tag has to be closed first. A second call for a stopped list finds the queue empty and adds
    // nothing.
    const auto flush = [&] {
        writer.writeCharacters(QString());  // closes the list's start tag
        std::vector<Kept> inPlace;
        inPlace.reserve(kept.size());
        for (; !kept.empty(); kept.pop()) inPlace.push_back(kept.top());
        std::sort(inPlace.begin(), inPlace.end(), [](const Kept& a, const Kept& b) { return a.place < b.place; });
        for (const Kept& k : inPlace) out.write(k.text);
    };
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid && rootSeen) break;
        if (token == QXmlStreamReader::StartElement) rootSeen = true;
        if (token == QXmlStreamReader::Invalid ||
            (token == QXmlStreamReader::DTD && !reader.entityDeclarations().isEmpty())) {
            *refused = true;
            *leftOut = LeftOut();
            return QByteArray();
        }
        if (skipDepth > 0) {
            if (token == QXmlStreamReader::StartElement) ++skipDepth;
            if (token == QXmlStreamReader::EndElement) --skipDepth;
            continue;
        }
        const int list = listOpen();
        // The end tag itself is written further down, after the entries, by the same step that
        // copies everything outside the lists.
        if (list && token == QXmlStreamReader::EndElement) {
            flush();
            place = 0;
            stopped = false;
        } else if (list && token == QXmlStreamReader::StartElement) {
            // The reader takes an entry's attributes only.
            skipDepth = 1;
            if (stopped) continue;
            const QXmlStreamAttributes attributes = reader.attributes();
            bool ok = false;
            // Transitions have no time, so their place stands in for it: once the list is full,
            // each new one ranks behind the top and the first ones stay. A keyframe whose time
            // does not parse counts as 0.
            const int64_t time = list == 1 ? attributes.value(QLatin1String("time")).toLongLong(&ok) : place;
            Kept entry{ok || list == 2 ? time : 0, place++, QByteArray()};
            const bool full = kept.size() >= size_t(capacity);
            // Counted whether the new entry or the one on top goes, since either way exactly one
            // is lost.
            if (full) ++(list == 1 ? leftOut->keyframes : leftOut->transitions);
            if (full && !(entry < kept.top())) continue;
            // Its own text, without children.
            QString text;
            // A separate writer is needed because the entry may still be dropped; the main
            // writer's output cannot be taken back.
            QXmlStreamWriter one(&text);
            one.writeStartElement(reader.qualifiedName().toString());
            one.writeAttributes(attributes);
            one.writeEndElement();
            entry.text = text.toUtf8();
            if (full) kept.pop();
            kept.push(std::move(entry));
            continue;
        } else if (list) {
            if (stopped || (token == QXmlStreamReader::Characters && reader.isWhitespace())) continue;
            // A comment or text among the entries ends the list where it stands.
            flush();
            stopped = true;
        }
        // Entries of a list never get here, so `open` keeps the list's four names until its end
        // tag arrives.
        if (token == QXmlStreamReader::StartElement) open.append(reader.name().toString());
        if (token == QXmlStreamReader::EndElement && !open.isEmpty()) open.removeLast();
        writer.writeCurrentToken(reader);
    }
    // After an error the cut text is incomplete, so it is thrown away and the counts go back to
    // zero: the caller reads the full text, and nothing may be reported as left out.
    if (reader.hasError() || (leftOut->keyframes == 0 && leftOut->transitions == 0)) {
        *leftOut = LeftOut();
        return QByteArray();
    }
    return cut;
}

}  // namespace

// An empty path is stored but leaves the other choices as they were. A gyro only switches
// stabilisation on; media without one does not switch it off.
void StitchingPrefs::setSource(const QString& path) {
    source_ = path;
    if (path.isEmpty()) return;
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(path);
    if (meta.hasGyro) stabilization_ = true;
    // The first match wins: a diving case in air goes before one in water, and both go before the
    // plain waterproof case. Without a case the type returns to 0, so the previous media's shell
    // does not linger.
    if (meta.divingCaseInAir) {
        shellType_ = 2;
    } else if (meta.divingCaseInWater) {
        shellType_ = 3;
    } else if (meta.waterproofCase) {
        shellType_ = 1;
    } else {
        shellType_ = 0;
    }
}

// The tag and attribute names are the ones deserialize looks for and must change together with it.
// The source path is not written here; ProjectSettings::write puts it in the meta element.
void StitchingPrefs::serialize(QDomDocument& document, QDomNode& parent) const {
    if (parent.isNull()) return;
    QDomElement stitching = appendElement(document, parent, "stitching");
    QDomElement stabilization = appendElement(document, stitching, "stabilization");
    stabilization.setAttribute("enable", stabilization_ ? "1" : "0");
    stabilization.setAttribute("directional_lock", directionalLock_ ? "1" : "0");
    appendElement(document, stitching, "calibration").setAttribute("calibrate_offset", calibrateOffset_);
    appendElement(document, stitching, "shell").setAttribute("type", QString::number(shellType_));
    appendElement(document, stitching, "projection_layout").setAttribute("layout", QString::number(projectionLayout_));
}

// Elements that are absent leave their values untouched, so defaults derived by setSource survive
// them. Unknown child tags are passed over.
bool StitchingPrefs::deserialize(const QDomElement& element) {
    if (element.isNull()) return false;
    if (!element.hasChildNodes()) {
        LLOG(ERROR) << "empty node in stitching prefs";
        return false;
    }
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == "stabilization") {
            // The element replaces both flags together: they start from false, so what setSource
            // derived from the media does not shine through.
            stabilization_ = false;
            directionalLock_ = false;
            projectfile::read(child, "enable", stabilization_);
            projectfile::read(child, "directional_lock", directionalLock_);
        } else if (tag == "calibration") {
            calibrateOffset_ = projectfile::text(child, "calibrate_offset");
        } else if (tag == "shell") {
            shellType_ = 0;
            projectfile::read(child, "type", shellType_);
        } else if (tag == "projection_layout") {
            // A present element starts from 0, while the member's initial value of 1 holds only as
            // long as no such element is read.
            projectionLayout_ = 0;
            projectfile::read(child, "layout", projectionLayout_);
        }
    }
    return true;
}

void TimelineModel::setSource(const QString& path) {
    source_ = path;
    if (path.isEmpty()) return;
    trimEnd_ = util::Helpers::mediaDuration(path);
    const MediaMetadata meta = MetadataCache::instance()->resolveMetadata(path);
    recording_.setFrameRate(meta.isVideo ? meta.frameRate : 0);
    // -1 means no known length: the recording then neither drops keyframes past an end nor derives
    // its capacity from the clip. Stills and videos with a duration of 0 or less get it.
    recording_.setMediaDuration(meta.isVideo && trimEnd_ > 0 ? trimEnd_ : -1);
    // Keyframes already there are kept, so setting the source again does not add a second point0.
    if (meta.isBulletTime && recording_.keyframes().isEmpty()) {
        TransitionKeyFrame first;
        first.setName("point0");
        first.keyFrame()->renderType = 1;
        first.keyFrame()->info.distance = kBulletTimeDistance;
        first.keyFrame()->info.fov = float(kBulletTimeFov);
        recording_.addKeyframe(first);
    }
}

void TimelineModel::serialize(QDomDocument& document, QDomNode& parent) const {
    if (parent.isNull()) return;
    QDomElement timeline = appendElement(document, parent, "timeline");
    timeline.setAttribute("scale_factor", QString::number(scaleFactor_));
    QDomElement trim = appendElement(document, timeline, "trim");
    trim.setAttribute("start", QString::number(qlonglong(trimStart_)));
    trim.setAttribute("end", QString::number(qlonglong(trimEnd_)));
    QDomElement aspect = appendElement(document, timeline, "aspect_ratio");
    aspect.setAttribute("width", QString::number(aspectWidth_));
    aspect.setAttribute("height", QString::number(aspectHeight_));
    recording_.serialize(document, timeline);
}

bool TimelineModel::deserialize(const QDomElement& element) {
    LLOG(INFO) << "parsing timeline model...";
    if (element.isNull()) return false;
    // Read before the check for children, so the scale factor is taken over even when the timeline
    // is then rejected as empty.
    projectfile::read(element, "scale_factor", scaleFactor_);
    if (!element.hasChildNodes()) {
        LLOG(ERROR) << "empty node in timeline model";
        return false;
    }
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == "trim") {
            int64_t start = 0;
            int64_t end = 0;
            projectfile::read(child, "start", start);
            projectfile::read(child, "end", end);
            // An end of 0 means no trim end. A range the player cannot play keeps what was there.
            if (start < 0 || end < 0 || (end > 0 && start > end)) {
                LLOG(WARNING) << "Invalid trim range " << start << " to " << end << " ms, kept " << trimStart_ << " to "
                              << trimEnd_ << " ms";
            } else {
                trimStart_ = start;
                trimEnd_ = end;
            }
        } else if (tag == "aspect_ratio") {
            int32_t width = 16;
            int32_t height = 9;
            projectfile::read(child, "width", width);
            projectfile::read(child, "height", height);
            // The program writes ratios and sizes of at most 8192 a side; zero or huge sides break
            // the player's resizer and the capture snapshot.
            if (width < 1 || height < 1 || width > kMaxAspectSide || height > kMaxAspectSide) {
                LLOG(WARNING) << "Invalid aspect ratio " << width << ":" << height << ", read as 16:9";
                // Counted once for the pair, although both sides are replaced: 0:9 and 0:0 each
                // add one to the replaced values.
                projectfile::ValueFaults::note();
                width = 16;
                height = 9;
            }
            aspectWidth_ = width;
            aspectHeight_ = height;
        } else if (tag == "recording") {
            // The result is not passed on: a recording that stops at a stray node keeps the
            // entries read before it, and the timeline still counts as read.
            recording_.deserialize(child);
        }
    }
    return true;
}

void ProjectSettings::setSource(const QString& path) {
    source_ = path;
    timeline_.setSource(path);
    stitching_.setSource(path);
}

// Leaves the device open, as save still has to flush and commit its file; only serialize closes
// it.
bool ProjectSettings::write(QIODevice* device, bool withoutProject) const {
    QDomDocument document;
    // Has to be the first node, since EncodingFromDocument takes the encoding of the output from
    // this declaration.
    document.appendChild(document.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\""));
    QDomElement project = document.createElement("project");
    project.setAttribute("version", kFileVersion);
    QDomElement meta = document.createElement("meta");
    meta.setAttribute("creation_time", QString::number(QDateTime::currentSecsSinceEpoch()));
    meta.setAttribute("version", kStudioVersion);
    meta.setAttribute("app", QString(kAppName) + " " + kStudioVersion);
    meta.setAttribute("source", source_);
    if (withoutProject) meta.setAttribute("without_project", "1");
    project.appendChild(meta);
    document.appendChild(project);
    stitching_.serialize(document, project);
    timeline_.serialize(document, project);

    QTextStream stream(device);
    document.save(stream, 4, QDomNode::EncodingFromDocument);
    // The stream buffers its output, so a failed write may show in the status only after the
    // flush.
    stream.flush();
    return stream.status() == QTextStream::Ok;
}

void ProjectSettings::serialize(QIODevice* device) const {
    if (!device) {
        LLOG(ERROR) << "Invalid file handle: " << static_cast<const void*>(device);
        return;
    }
    write(device);
    device->close();
}

int ProjectSettings::deserialize(QIODevice* device) {
    // Reset before the first return, so a failed read does not report the counts of the previous
    // one.
    replacedValues_ = 0;
    madeWithoutProject_ = false;
    if (!device) return Unreadable;
    const QByteArray bytes = device->readAll();
    LeftOut leftOut;
    bool refused = false;
    const QByteArray cut = withListsCut(bytes, timeline_.recording().capacity(), &leftOut, &refused);
    QDomDocument document;
    // An empty cut stands for "use the text as it came", not for an empty document. A refused text
    // must not reach setContent at all, which is why it is tested first.
    if (refused || !document.setContent(cut.isEmpty() ? bytes : cut) || document.documentElement().isNull()) {
        LLOG(ERROR) << "Invalid project file! Please check your project file syntax!";
        return Unreadable;
    }
    const QDomElement root = document.documentElement();
    const QString version = root.attribute("version");
    const int number = util::Helpers::versionToInt(version);
    if (version.isEmpty() || number == 0) return Unreadable;
    // Stored before the comparison, so the caller can name the file's version when the result is
    // OlderVersion or NewerVersion. In those cases none of the parts is read.
    fileVersion_ = version;
    const int current = util::Helpers::versionToInt(kFileVersion);
    if (number < current) return OlderVersion;
    if (number > current) return NewerVersion;

    // Has to exist before the notes and readParts below, as its count becomes replacedValues_.
    const projectfile::ValueFaults faults;
    // Cut keyframes are only handed over: RecordingModel::putInTimeOrder notes them along with
    // those it drops itself. Noting them here as well would count them twice.
    timeline_.recording().setKeyframesLeftOut(leftOut.keyframes);
    for (int i = 0; i < leftOut.transitions; ++i) projectfile::ValueFaults::note();
    const int result = readParts(root);
    replacedValues_ = faults.count();
    return result;
}

// Parts are applied as they come, so after BadPart the ones read earlier in the file stay in
// effect.
int ProjectSettings::readParts(const QDomElement& root) {
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == "meta") {
            if (child.hasAttribute("app")) metaApp_ = projectfile::text(child, "app");
            if (child.hasAttribute("version")) metaVersion_ = projectfile::text(child, "version");
            if (child.hasAttribute("creation_time")) metaCreationTime_ = projectfile::text(child, "creation_time");
            // Takes the path only. The timeline and the stitching keep their own sources, and
            // nothing is derived from the media, which would overwrite or be overwritten by the
            // parts depending on their order.
            if (child.hasAttribute("source")) source_ = projectfile::text(child, "source");
            projectfile::read(child, "without_project", madeWithoutProject_);
        } else if (tag == "stitching") {
            if (!stitching_.deserialize(child)) return BadPart;
        } else if (tag == "timeline") {
            if (!timeline_.deserialize(child)) return BadPart;
        } else {
            LLOG(WARNING) << "Unknown tag found: " << tag.left(64).toStdString();
        }
    }
    return Read;
}

bool ProjectSettings::save(const QString& path, QString* error, bool withoutProject) const {
    if (path.isEmpty()) return false;
    QSaveFile file(path);
    const auto failed = [&] {
        if (error) *error = file.errorString();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return failed();
    if (!write(&file, withoutProject) || !file.flush()) {
        // The reason is fetched before cancelWriting, which sets an error text of its own.
        const bool result = failed();
        file.cancelWriting();
        return result;
    }
    // The commit renames the finished temporary file over the target. It can still fail, and then
    // the old file is the one that remains.
    return file.commit() || failed();
}

int ProjectSettings::load(const QString& path, QString* openError) {
    if (path.isEmpty()) return Unreadable;
    QFile file(path);
    // A file that cannot be opened or read (rights, descriptors, I/O, a share that is away) is not
    // a broken one: the caller must tell the two apart.
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    // readAll returns bytes only and does not tell an error from an end, so the file's error state
    // has to be asked. An empty file passes this test and is turned down by deserialize, with
    // openError untouched.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        if (openError) *openError = file.errorString();
        return Unreadable;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return deserialize(&buffer);
}

}  // namespace studio
