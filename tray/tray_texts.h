// The texts of the Help and About boxes (GBK at run time, like every text the
// user sees).
#pragma once

constexpr const char* kHelpCaption = "帮助";
constexpr const char* kAboutCaption = "关于";

// Five paragraphs separated by an empty line, no line break at the end.
constexpr const char* kHelpText =
    "这是自用的小工具，如果不能满足您的需求，敬请谅解。\r\n\r\n"
    "不知道兼容性如何，不知道多屏、不同分辨率下如何哈。\r\n\r\n"
    "运行后然后晃鼠标即可看到鼠标变大，方便帮助你找到鼠标。\r\n\r\n"
    "如果觉得不够灵敏或者过于灵敏，可以自己通过设置不断调整尝试。\r\n\r\n"
    "就这样~";

// Eighteen lines: the name, four remarks each followed by an empty line, the
// known shortcomings, two empty lines, the version, an empty line, the author.
constexpr const char* kAboutText =
    "Quillfinch\r\n"
    "\r\n"
    "用过另一套桌面系统就会发现，人家在细枝末节上要用心得多。\r\n"
    "\r\n"
    "如今屏幕越来越大、分辨率越来越高，鼠标光标动不动就找不着了；系统却没有晃一晃就把光标放大的功能，"
    "自带的光标定位辅助也不太顶用。\r\n"
    "\r\n"
    "网上倒是有个同样思路的小工具，可在我这里怎么也用不起来。\r\n"
    "\r\n"
    "这个点子其实早就有了，后来想到一个简单的新做法，花两天时间就做出了这个小工具。\r\n"
    "\r\n"
    "目前已知的不足：\r\n"
    "1. 某些光标形状（比如向右的箭头）放大后会明显偏到一边，似乎没有哪个系统接口能告诉我光标是朝左还是朝右；\r\n"
    "2. 绘制没有做双缓冲，可能会有闪烁。\r\n"
    "\r\n"
    "\r\n"
    "v1.0 2021-3-14 11:27:27\r\n"
    "\r\n"
    "By Tarnwick";
