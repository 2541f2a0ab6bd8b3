#include "platform/user/lazy_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QResource>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <png.h>

namespace user
{

namespace
{

// Decoding reads image.data again long after LazyIcon returns, so the bytes must stay in place as
// long as any icon uses them.
struct Picture {
    IconImage image;
    const char *format; // "PNG" or "SVG"
    QSize size;         // from the PNG header; empty for SVG (any size)
};

// The format from the first bytes, and a PNG's size from its IHDR chunk.
bool Describe(const IconImage &image, Picture &out)
{
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.image = image;
    // 24 bytes cover the signature, the chunk length and type, and the width and height at offsets
    // 16 and 20.
    if (image.size >= 24 && std::memcmp(image.data, png, 8) == 0 &&
        std::memcmp(image.data + 12, "IHDR", 4) == 0) {
        // PNG numbers are big-endian: bytes 0, 0, 1, 0 give 256.
        const auto be32 = [&](std::size_t at) {
            return int(std::uint32_t(image.data[at]) << 24 |
                       std::uint32_t(image.data[at + 1]) << 16 |
                       std::uint32_t(image.data[at + 2]) << 8 | std::uint32_t(image.data[at + 3]));
        };
        out.format = "PNG";
        out.size = QSize(be32(16), be32(20));
        // An empty size marks a picture that scales, so a PNG without a positive size must be
        // refused here. A value with its top bit set turns negative and is refused too.
        return out.size.width() > 0 && out.size.height() > 0;
    }
    // Only the first 256 bytes are searched, and an XML declaration alone is enough to count as
    // SVG.
    const std::size_t look = std::min<std::size_t>(image.size, 256);
    const std::string head(reinterpret_cast<const char *>(image.data), look);
    if (head.find("<svg") != std::string::npos || head.find("<?xml") != std::string::npos) {
        out.format = "SVG";
        return true;
    }
    return false;
}

class LazyIconEngine : public QIconEngine
{
public:
    explicit LazyIconEngine(std::vector<Picture> pictures)
        : shared_(std::make_shared<Shared>(Shared{std::move(pictures), {}}))
    {
    }

    // The copy shares shared_, so a picture decoded for one clone is ready for the others.
    QIconEngine *clone() const override { return new LazyIconEngine(*this); }
    QString key() const override { return QStringLiteral("sonabar-lazy"); }
    bool isNull() override { return shared_->pictures.empty(); }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State) override
    {
        QList<QSize> sizes;
        // Looks for the other modes are derived in pixmap(), so they have no sizes of their own.
        if (mode != QIcon::Normal)
            return sizes;
        for (const Picture &p : shared_->pictures)
            if (!p.size.isEmpty())
                sizes.push_back(p.size);
        return sizes;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const Picture *p = Best(size);
        if (!p)
            return {};
        // A PNG is never enlarged: a 16x16 one asked for 32x32 stays 16x16, while a 64x64 one
        // asked for 48x24 shrinks to 24x24.
        if (p->size.isEmpty() ||
            (p->size.width() <= size.width() && p->size.height() <= size.height()))
            return p->size.isEmpty() ? size : p->size;
        return p->size.scaled(size, Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        const Picture *p = Best(size);
        if (!p)
            return {};
        QPixmap pm = Decode(*p, size);
        if (pm.isNull())
            return pm;
        // Best may return a larger picture: with PNGs of 16 and 48, a request for 32 decodes the
        // 48 and shrinks it here.
        const QSize want = actualSize(size, mode, state);
        if (pm.size() != want)
            pm = pm.scaled(want, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The cache holds only the normal look, so the style's variant is made on each call. If
        // the style gives none, the normal picture is used.
        if (mode != QIcon::Normal && qApp) {
            QStyleOption opt(0);
            opt.palette = QGuiApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pm, &opt);
            if (!generated.isNull())
                return generated;
        }
        return pm;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // pixmap() works in device pixels and the painter in logical ones: a 16x16 rect at ratio 2
        // asks for 32x32, and dividing by the ratio draws it at 16x16 again. A smaller picture is
        // centred, not stretched.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QPixmap pm = pixmap(rect.size() * dpr, mode, state);
        if (pm.isNull())
            return;
        QSize drawn = pm.size() / dpr;
        QRect target(QPoint(0, 0), drawn);
        target.moveCenter(rect.center());
        painter->drawPixmap(target, pm);
    }

private:
    struct Shared {
        std::vector<Picture> pictures;
        std::map<std::pair<std::size_t, int>, QPixmap> decoded; // (picture, side)
    };

    // The smallest picture at least as large as asked, else the largest; a
    // picture that scales (SVG) serves any size.  Pictures are smallest first.
    const Picture *Best(const QSize &size) const
    {
        const Picture *largest = nullptr;
        for (const Picture &p : shared_->pictures) {
            if (p.size.isEmpty() ||
                (p.size.width() >= size.width() && p.size.height() >= size.height()))
                return &p;
            largest = &p;
        }
        return largest;
    }

    // PNG through libpng itself: Qt's reader loads every image plugin it
    // has to ask them about the format, even when the format is named.
    static QImage DecodePng(const IconImage &image)
    {
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&png, image.data, image.size))
            return {};
        // Set after the header is read, because that call fills in the file's own format; libpng
        // then converts to the byte order of Format_RGBA8888.
        png.format = PNG_FORMAT_RGBA;
        QImage out(int(png.width), int(png.height), QImage::Format_RGBA8888);
        // If the image could not be allocated, the read has begun but not finished, so libpng's
        // state must be freed here.
        if (out.isNull() ||
            !png_image_finish_read(&png, nullptr, out.bits(), out.bytesPerLine(), nullptr)) {
            png_image_free(&png);
            return {};
        }
        return out;
    }

    QPixmap Decode(const Picture &p, const QSize &size)
    {
        // Works only for a reference into shared_->pictures, as Best returns; the vector doesn't
        // change after construction, so the index stays a valid key.
        const std::size_t index = std::size_t(&p - shared_->pictures.data());
        // A PNG is decoded once for all sizes, under side 0. An SVG gets an entry for each longer
        // side: 16x16 and 32x32 requests use 16 and 32.
        const int side = p.size.isEmpty() ? std::max(size.width(), size.height()) : 0;
        auto &slot = shared_->decoded[{index, side}];
        // A failed decode leaves the slot null, so the next request tries again.
        if (slot.isNull()) {
            QPixmap pm;
            if (std::strcmp(p.format, "PNG") == 0)
                pm = QPixmap::fromImage(DecodePng(p.image));
            else
                pm.loadFromData(p.image.data, uint(p.image.size), p.format);
            if (side && !pm.isNull() && pm.size() != size)
                pm = pm.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            slot = pm;
        }
        return slot;
    }

    std::shared_ptr<Shared> shared_;
};

} // namespace

QIcon LazyIcon(const std::vector<IconImage> &images)
{
    std::vector<Picture> pictures;
    for (const IconImage &image : images) {
        Picture p{};
        if (image.data && Describe(image, p))
            pictures.push_back(p);
    }
    if (pictures.empty())
        return {};
    // An SVG's size is still the default -1 by -1, so its area counts as 1 and it sorts ahead of
    // any PNG of more than one pixel; Best then picks it for every request.
    std::stable_sort(pictures.begin(), pictures.end(), [](const Picture &a, const Picture &b) {
        return a.size.width() * a.size.height() < b.size.width() * b.size.height();
    });
    return QIcon(new LazyIconEngine(std::move(pictures)));
}

namespace
{

// The menu bar's extension button asks the style for an icon kept as a PNG
// file among the toolkit's resources, which has every image plugin loaded;
// this one draws the style's own arrow instead.
class ArrowIconEngine : public QIconEngine
{
public:
    explicit ArrowIconEngine(QStyle::PrimitiveElement arrow) : arrow_(arrow) {}
    QIconEngine *clone() const override { return new ArrowIconEngine(arrow_); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {{16, 16}}; }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // Bounds each side separately: 12x20 becomes 12x16.
        return size.boundedTo({16, 16});
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(actualSize(size, mode, state));
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, pm.rect(), mode, state);
        return pm;
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QStyleOption opt;
        opt.rect = rect;
        opt.palette = QGuiApplication::palette();
        opt.state = mode == QIcon::Disabled ? QStyle::State_None : QStyle::State_Enabled;
        QApplication::style()->drawPrimitive(arrow_, &opt, painter);
    }

private:
    QStyle::PrimitiveElement arrow_;
};

// The name the common style's picture files of a standard icon share (as
// "<name>-16.png"), for the icons of file dialogs, their buttons and a line
// edit's clear button.  The closed folder stands for a folder: no view here
// draws one open.
struct StylePicture {
    QStyle::StandardPixmap icon;
    const char *name;
};
constexpr StylePicture kStylePictures[] = {
    {QStyle::SP_DesktopIcon, "desktop"},
    {QStyle::SP_TrashIcon, "trash"},
    {QStyle::SP_ComputerIcon, "computer"},
    {QStyle::SP_DriveFDIcon, "floppy"},
    {QStyle::SP_DriveHDIcon, "harddrive"},
    {QStyle::SP_DriveCDIcon, "cdr"},
    {QStyle::SP_DriveDVDIcon, "dvd"},
    {QStyle::SP_DriveNetIcon, "networkdrive"},
    {QStyle::SP_DirOpenIcon, "diropen"},
    {QStyle::SP_DirIcon, "dirclosed"},
    {QStyle::SP_DirClosedIcon, "dirclosed"},
    {QStyle::SP_DirHomeIcon, "dirclosed"},
    {QStyle::SP_DirLinkIcon, "dirlink"},
    {QStyle::SP_FileIcon, "file"},
    {QStyle::SP_FileLinkIcon, "filelink"},
    {QStyle::SP_FileDialogToParent, "up"},
    {QStyle::SP_FileDialogNewFolder, "newdirectory"},
    {QStyle::SP_FileDialogDetailedView, "viewdetailed"},
    {QStyle::SP_FileDialogInfoView, "fileinfo"},
    {QStyle::SP_FileDialogContentsView, "filecontents"},
    {QStyle::SP_FileDialogListView, "viewlist"},
    {QStyle::SP_FileDialogBack, "left"},
    {QStyle::SP_ArrowBack, "left"},
    {QStyle::SP_ArrowForward, "right"},
    {QStyle::SP_ArrowUp, "up"},
    {QStyle::SP_ArrowDown, "down"},
    {QStyle::SP_ArrowLeft, "left"},
    {QStyle::SP_ArrowRight, "right"},
    {QStyle::SP_DialogOkButton, "standardbutton-ok"},
    {QStyle::SP_DialogCancelButton, "standardbutton-cancel"},
    {QStyle::SP_DialogHelpButton, "standardbutton-help"},
    {QStyle::SP_DialogOpenButton, "standardbutton-open"},
    {QStyle::SP_DialogSaveButton, "standardbutton-save"},
    {QStyle::SP_DialogCloseButton, "standardbutton-close"},
    {QStyle::SP_DialogApplyButton, "standardbutton-apply"},
    {QStyle::SP_DialogResetButton, "standardbutton-clear"},
    {QStyle::SP_DialogDiscardButton, "standardbutton-delete"},
    {QStyle::SP_DialogYesButton, "standardbutton-yes"},
    {QStyle::SP_DialogNoButton, "standardbutton-no"},
    {QStyle::SP_LineEditClearButton, "cleartext"},
};

// That name for the icon, null for the others; back and forward point the
// other way right to left.
const char *StylePictureName(QStyle::StandardPixmap icon, bool rightToLeft)
{
    if (rightToLeft && (icon == QStyle::SP_FileDialogBack || icon == QStyle::SP_ArrowBack))
        return "right";
    if (rightToLeft && icon == QStyle::SP_ArrowForward)
        return "left";
    for (const StylePicture &picture : kStylePictures)
        if (picture.icon == icon)
            return picture.name;
    return nullptr;
}

// A lazy icon over the style's own picture files of that name, which lie
// uncompressed in the toolkit's library for as long as it is loaded; null
// when there are none such.
QIcon StylePictures(const char *name)
{
    std::vector<IconImage> images;
    for (const int side : {16, 32, 128}) {
        const QResource file(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                                 .arg(QLatin1String(name))
                                 .arg(side));
        if (file.isValid() && file.compressionAlgorithm() == QResource::NoCompression &&
            file.size() > 0)
            images.push_back({file.data(), std::size_t(file.size())});
    }
    return LazyIcon(images);
}

class PluginFreeStyle : public QProxyStyle
{
public:
    // The common style reads its pictures through the toolkit's image
    // reader, which loads every image plugin and decodes every size of each
    // icon at once (a file dialog alone would map three plugins and keep
    // a megabyte more).  Without an icon theme of the desktop's (none, or only the
    // freedesktop fallback, which holds application icons) the same pictures
    // come through lazy icons; a desktop's theme is left to the style.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton)
            return QIcon(new ArrowIconEngine(PE_IndicatorArrowRight));
        if (icon == SP_ToolBarVerticalExtensionButton)
            return QIcon(new ArrowIconEngine(PE_IndicatorArrowDown));
        const QString theme = QIcon::themeName();
        if (theme.isEmpty() || theme == QLatin1String("hicolor")) {
            const Qt::LayoutDirection direction = option   ? option->direction
                                                  : widget ? widget->layoutDirection()
                                                           : QGuiApplication::layoutDirection();
            if (const char *name = StylePictureName(icon, direction == Qt::RightToLeft)) {
                const QIcon pictures = StylePictures(name);
                if (!pictures.isNull())
                    return pictures;
            }
        }
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

void UsePluginFreeStyle()
{
    // The application takes ownership of the style.
    QApplication::setStyle(new PluginFreeStyle);
}

} // namespace user
