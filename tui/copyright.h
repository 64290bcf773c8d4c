// The copyright notice both programs show, tarvo in its banner and
// tarvocfg in its title panel and About box.
#ifndef TARVO_TUI_COPYRIGHT_H_
#define TARVO_TUI_COPYRIGHT_H_

namespace tarvo {

constexpr const char kCopyrightNotice[] = "Copyright (c) the Tarvo developers. Free software.";

}  // namespace tarvo

#endif  // TARVO_TUI_COPYRIGHT_H_
