{{! A cycle or chain by itself: one record per participant. }}
<cycle id="{{ID}}" weight="{{WEIGHT}}">{{BI_NEWLINE}}
{{#PAIRS}}<transplant{{#PATIENT}} patient="{{P}}"{{/PATIENT}} donor="{{D}}"{{#ALTRU}} altruistic_donor="{{A}}"{{/ALTRU}} s="{{S}}"/>{{BI_NEWLINE}}{{/PAIRS}}
</cycle>
