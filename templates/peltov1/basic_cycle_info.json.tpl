{{! A cycle or chain by itself: its id, weight and participants. }}
{ "id": {{ID}}, "weight": {{WEIGHT}}, "backarcs": {{BACKARCS}}{{#ALTRUISTIC}}, "altruistic": true{{/ALTRUISTIC}},
"pairs": [{{#PAIRS}}{ {{#PATIENT}}"patient": {{P}}, {{/PATIENT}}"donor": {{D}}{{#ALTRU}}, "altruistic": true{{/ALTRU}}}{{#PAIRS_separator}}, {{/PAIRS_separator}}{{/PAIRS}}]}
