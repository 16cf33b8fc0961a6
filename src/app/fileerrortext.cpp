/*
 * Turns an errno value into a short reason in words for the operator.
 */
#include "app/fileerrortext.h"

#include <cerrno>
#include <cstring>

QString FileErrorText(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("磁盘空间不足");
    case EFBIG:
        return QStringLiteral("文件超过了允许的大小");
    case EIO:
        return QStringLiteral("读写设备出错（磁盘或 U 盘可能已拔出）");
    // Two numbers share this text, as either means that the device is gone.
    case ENODEV:
    case ENXIO:
        return QStringLiteral("设备已不存在（可能已拔出）");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有权限");
    case EROFS:
        return QStringLiteral("磁盘为只读");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case EISDIR:
        return QStringLiteral("这是一个文件夹");
    default:
        // The system's text is in the local 8-bit encoding, and is copied into the QString at once
        // because strerror may reuse its buffer.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}
