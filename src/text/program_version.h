// The program's version and credit texts, shown in the banner, in the
// bulletin's footer and by every program's --version. A leaf: it includes
// nothing, so any layer and any tool may use it.
#pragma once

// Version shown in the banner and in the bulletin's footer.
inline constexpr char kVersionText[] = "3.6";

// Credit text that follows "CANDLES v3.6 " in the banner and the footer.
inline constexpr char kCreditText[] = "birthday bulletin generator";
