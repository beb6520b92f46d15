{{! A cycle or chain by itself: its id, weight and participants. }}
<cycle id="{{ID}}" weight="{{WEIGHT}}" backarcs="{{BACKARCS}}"{{#ALTRUISTIC}} altruistic="{{A}}"{{/ALTRUISTIC}}>{{BI_NEWLINE}}
{{#PAIRS}}<pair{{#PATIENT}} patient="{{P}}"{{/PATIENT}} donor="{{D}}"{{#ALTRU}} altruistic="{{A}}"{{/ALTRU}}/>{{BI_NEWLINE}}{{/PAIRS}}
</cycle>
