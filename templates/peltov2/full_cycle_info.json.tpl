{{! One cycle or chain as one transplant record per participant, in exchange
    order, separated by commas: the list of cycles puts them into one array.
    A chain starts at its altruistic donor.  Each record repeats the entry's
    own values (cycle, cycle_weight, cycle_backarcs, chain, alternatives,
    embedded) and names the pair: its patient (absent on a chain's altruistic
    donor) and the donor who gives on its behalf; backarc, tb, dif and s
    belong to the transplant from that donor to the patient of the next
    record (the last one gives to the first).  "chain" and
    "altruistic_donor" are present, and true, only where they hold. }}
{{#PAIRS}}
{ "cycle": {{ID}}, "cycle_weight": {{WEIGHT}}, "cycle_backarcs": {{BACKARCS}}{{#ALTRUISTIC}}, "chain": true{{/ALTRUISTIC}}{{#PATIENT}}, "patient": {{P}}{{/PATIENT}}, "donor": {{D}}{{#ALTRU}}, "altruistic_donor": true{{/ALTRU}}{{#BACK}}, "backarc": {{B}}{{/BACK}}, "tb": {{TB}}, "dif": {{DIF}}, "s": {{S}}, "alternatives": [{{#ALTS}}{{ALT}}{{#ALTS_separator}}, {{/ALTS_separator}}{{/ALTS}}], "embedded": [{{#EMBEDDED}}{"size": {{SIZE}}, "ids": [{{#IDS}}{{ID}}{{#IDS_separator}}, {{/IDS_separator}}{{/IDS}}]}{{#EMBEDDED_separator}}, {{/EMBEDDED_separator}}{{/EMBEDDED}}] }
{{#PAIRS_separator}},{{BI_NEWLINE}}{{/PAIRS_separator}}
{{/PAIRS}}
