#include "CommandLine.h"

namespace {

QString usage()
{
    return QStringLiteral(
        "用法：quorvel [选项] [链接或图片文件…]\n"
        "\n"
        "截图、标注与录屏工具，常驻系统托盘。\n"
        "\n"
        "选项：\n"
        "  -h, --help     显示本帮助并退出\n"
        "  -v, --version  显示版本并退出\n"
        "  --             之后的参数都当作链接或文件\n"
        "\n"
        "链接：quorvel://capture?mode=region|scroll|delayed|record|ocr\n"
        "      quorvel://edit?path=<图片路径>\n"
        "图片文件会在编辑器中打开。Quorvel 已在运行时，参数交给正在运行的实例。\n");
}

} // namespace

CommandLineRequest parseCommandLine(const QStringList &arguments, const QString &version)
{
    CommandLineRequest request;
    bool optionsEnded = false;
    for (const QString &arg : arguments) {
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            request.items << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            return {CommandLineRequest::Kind::help, {}, usage(), 0};
        } else if (arg == QLatin1String("--version") || arg == QLatin1String("-v")) {
            return {CommandLineRequest::Kind::version, {}, QStringLiteral("Quorvel %1\n").arg(version), 0};
        } else {
            return {CommandLineRequest::Kind::badOption, {},
                    QStringLiteral("quorvel：未知选项“%1”\n请运行 quorvel --help 查看用法。\n").arg(arg), 2};
        }
    }
    return request;
}
