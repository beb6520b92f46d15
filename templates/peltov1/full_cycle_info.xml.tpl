{{! One cycle or chain.  Each pair element is one participant in exchange
    order: the pair's patient (absent on a chain's altruistic donor) and the
    donor who gives on its behalf; backarc, tb, dif and s belong to the
    transplant from that donor to the patient of the next pair element (the
    last one gives to the first).  A chain starts at its altruistic donor. }}
<cycle id="{{ID}}" weight="{{WEIGHT}}" backarcs="{{BACKARCS}}"{{#ALTRUISTIC}} altruistic="{{A}}"{{/ALTRUISTIC}}>{{BI_NEWLINE}}
<alternatives>{{#ALTS}}<alternative id="{{ALT}}"/>{{/ALTS}}</alternatives>{{BI_NEWLINE}}
<embedded>{{#EMBEDDED}}<embedded_cycles size="{{SIZE}}">{{#IDS}}<cycle_id>{{ID}}</cycle_id>{{/IDS}}</embedded_cycles>{{/EMBEDDED}}</embedded>{{BI_NEWLINE}}
{{#PAIRS}}
<pair{{#PATIENT}} patient="{{P}}"{{/PATIENT}} donor="{{D}}"{{#ALTRU}} altruistic="{{A}}"{{/ALTRU}}{{#BACK}} backarc="{{B}}"{{/BACK}} tb="{{TB}}" dif="{{DIF}}" s="{{S}}"/>{{BI_NEWLINE}}
{{/PAIRS}}
</cycle>{{BI_NEWLINE}}
