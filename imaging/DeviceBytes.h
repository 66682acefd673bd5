#pragma once

#include <QBuffer>
#include <QByteArrayView>
#include <QFileDevice>

// Calls look with the whole content of a device that holds a picture, for a walk over its
// structure before a decoder sees it. A file is mapped rather than copied: it is only looked
// through.
template <typename Look>
auto lookThroughDevice(QIODevice* device, Look look)
{
    auto* file = qobject_cast<QFileDevice*>(device);
    if (uchar* mapped = file && file->size() > 0 ? file->map(0, file->size()) : nullptr) {
        const auto result = look(QByteArrayView(mapped, file->size()));
        file->unmap(mapped);
        return result;
    }
    if (const auto* buffer = qobject_cast<const QBuffer*>(device))
        return look(QByteArrayView(buffer->data()));
    return look(QByteArrayView(device->peek(device->size())));
}
