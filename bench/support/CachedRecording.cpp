/*
 * Returns a recording already on disk, or else draws it frame by frame and encodes it under a
 * temporary name. Picture and sound go to one writer in step, on a shared timeline from zero. A
 * failed writer step returns an empty path before the rename.
 */
#include "support/CachedRecording.h"

#include "Platform/Media/MediaWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <vector>

namespace zevrin::bench {

QString cachedRecording(const QString& fileName, RecordingShape shape)
{
    const QString path = QDir::current().absoluteFilePath(fileName);
    // Only the name is compared, not the shape: a different shape needs a different file name.
    if (QFileInfo::exists(path))
        return path;
    // An interrupted run leaves just this partial file, which the check above doesn't accept.
    const QString temp = path + QStringLiteral(".part.mp4");
    MediaWriter writer(temp.toStdString(), MediaFileType::mpeg4);
    VideoSettings video;
    video.width = shape.size.width();
    video.height = shape.size.height();
    video.averageBitRate = 600'000;
    video.maxKeyFrameInterval = 60;
    MediaWriterInput* input = writer.addVideoInput(video);
    MediaWriterInput* sound = writer.addAudioInput(AudioSettings{});
    if (!input || !sound || !writer.startWriting())
        return {};
    writer.startSession(0);
    QImage frame(shape.size, QImage::Format_RGB32);
    // Drawing below uses 1920 × 1080 coordinates; a 1280 × 720 frame scales them by 2/3.
    const double sx = shape.size.width() / 1920.0;
    const double sy = shape.size.height() / 1080.0;
    std::vector<float> silence(960 * 2, 0.0f);
    std::int64_t soundFrames = 0;
    const int frames = int(shape.seconds * shape.frameRate);
    for (int i = 0; i < frames; ++i) {
        const double t = i / shape.frameRate;
        // Sound catches up to the frame's time in 20 ms blocks: at 2 frames per second, frame 1
        // (0.5 s) adds 25.
        while (double(soundFrames) / 48000 <= t) {
            if (!sound->waitUntilReadyForMoreMediaData() ||
                !sound->append(MediaSample::audio(AudioPcm::fromFloat(silence, 48000, 2),
                                                  double(soundFrames) / 48000)))
                return {};
            soundFrames += 960;
        }
        frame.fill(QColor(236, 238, 242));
        QPainter painter(&frame);
        painter.scale(sx, sy);
        painter.fillRect(200, 150, 1500, 800, Qt::white);
        // Runs from x = 240 to 1436, then wraps every 300 frames.
        painter.fillRect(240 + (i % 300) * 4, 400, 60, 40, QColor(40, 90, 200));
        painter.drawText(260, 200, QString::number(i));
        painter.end();
        if (!input->waitUntilReadyForMoreMediaData() ||
            !input->append(MediaSample::video(frame, t)))
            return {};
    }
    writer.endSession(shape.seconds);
    if (!writer.finishWriting())
        return {};
    QFile::rename(temp, path);
    return path;
}

} // namespace zevrin::bench
