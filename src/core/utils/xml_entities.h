#pragma once

#include <QString>

// The five entities every XML text may hold (&lt; &gt; &quot; &apos; &amp;) read back into
// their characters; "&amp;" goes last, so "&amp;lt;" reads as the text "&lt;".
QString xmlEntitiesRead(QString text);
