/*
 * Reads and writes a template's background settings in a JSON file named after the template's
 * path. The image path is resolved against the template's folder on load and stored relative to
 * that folder on save when it lies inside it.
 */
#include "print/template_background.h"

#include "print/report_template.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

QString TTemplateBackground::settingsPath(const QString &templatePath)
{
    return templatePath + QStringLiteral(".background.json");
}

TTemplateBackground TTemplateBackground::load(const QString &templatePath)
{
    TTemplateBackground bg;
    QFile f(settingsPath(templatePath));
    // A missing or unreadable file, a body that is not a JSON object, or a missing image each give
    // the default: no background.
    if (!f.open(QIODevice::ReadOnly))
        return bg;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    const QString image = o.value(QStringLiteral("image")).toString();
    if (image.isEmpty())
        return bg;
    // A relative name is joined to the template's folder; an absolute one stays as it is.
    bg.image = QFileInfo(templatePath).absoluteDir().absoluteFilePath(image);
    bg.offsetMm =
        QPointF(o.value(QStringLiteral("x")).toDouble(), o.value(QStringLiteral("y")).toDouble());
    // x and y default to 0 and visible to true when they are left out.
    bg.visible = o.value(QStringLiteral("visible")).toBool(true);
    return bg;
}

void TTemplateBackground::save(const QString &templatePath) const
{
    const QString path = settingsPath(templatePath);
    if (image.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            throw TReportTemplateError(
                QStringLiteral("背景设置“%1”无法删除").arg(QDir::toNativeSeparators(path)));
        return;
    }
    const QDir dir = QFileInfo(templatePath).absoluteDir();
    const QString relative = dir.relativeFilePath(image);
    // A relative path beginning with ".." leads out of the folder, so the absolute path is stored
    // instead.
    const QJsonObject o{
        {QStringLiteral("image"), relative.startsWith(QLatin1String("..")) ? image : relative},
        {QStringLiteral("x"), offsetMm.x()},
        {QStringLiteral("y"), offsetMm.y()},
        {QStringLiteral("visible"), visible}};
    writeTemplateFile(path, QJsonDocument(o).toJson(QJsonDocument::Indented));
}
