{{! A cycle or chain by itself: an array of one record per participant. }}
[{{#PAIRS}}{ "cycle": {{ID}}, "cycle_weight": {{WEIGHT}}{{#PATIENT}}, "patient": {{P}}{{/PATIENT}}, "donor": {{D}}{{#ALTRU}}, "altruistic_donor": true{{/ALTRU}}, "s": {{S}} }{{#PAIRS_separator}}, {{/PAIRS_separator}}{{/PAIRS}}]
