{{! One cycle or chain.  Each member of "pairs" is one participant in
    exchange order: the pair's patient (absent on a chain's altruistic donor)
    and the donor who gives on its behalf; backarc, tb, dif and s belong to
    the transplant from that donor to the patient of the next member (the
    last one gives to the first).  A chain starts at its altruistic donor.
    "altruistic" is present, and true, on chains only. }}
{ "id": {{ID}}, "weight": {{WEIGHT}}, "backarcs": {{BACKARCS}}{{#ALTRUISTIC}}, "altruistic": true{{/ALTRUISTIC}},{{BI_NEWLINE}}
"alternatives": [{{#ALTS}}{{ALT}}{{#ALTS_separator}}, {{/ALTS_separator}}{{/ALTS}}],{{BI_NEWLINE}}
"embedded": [{{#EMBEDDED}}{"size": {{SIZE}}, "ids": [{{#IDS}}{{ID}}{{#IDS_separator}}, {{/IDS_separator}}{{/IDS}}]}{{#EMBEDDED_separator}}, {{/EMBEDDED_separator}}{{/EMBEDDED}}],{{BI_NEWLINE}}
"pairs": [{{BI_NEWLINE}}
{{#PAIRS}}
{ {{#PATIENT}}"patient": {{P}}, {{/PATIENT}}"donor": {{D}}{{#ALTRU}}, "altruistic": true{{/ALTRU}}{{#BACK}}, "backarc": {{B}}{{/BACK}}, "tb": {{TB}}, "dif": {{DIF}}, "s": {{S}}}
{{#PAIRS_separator}},{{BI_NEWLINE}}{{/PAIRS_separator}}
{{/PAIRS}}
]}
